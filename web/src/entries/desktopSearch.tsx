import { SearchPage } from '../pages/search/SearchPage';
import { mountPage } from './mount';

void mountPage(<SearchPage />);
