import { MainRouter } from '../pages/main/MainRouter';
import { mountPage } from './mount';

void mountPage(<MainRouter />);
