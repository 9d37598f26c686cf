import { Link } from 'react-router';
import { useTexts } from '../../i18n/useTexts';
import AccountPage from './AccountPage';

export default function StandaloneAccount() {
  const { tr } = useTexts();
  return (
    <main className="standalone">
      <Link to="/">{tr('Voltar ao início')}</Link>
      <AccountPage />
    </main>
  );
}
