import { StickyPage } from '../pages/sticky/StickyPage';
import { mountPage } from './mount';

void mountPage(<StickyPage />);
