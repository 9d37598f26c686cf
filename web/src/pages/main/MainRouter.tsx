import { type ReactNode, Suspense, lazy } from 'react';
import { Navigate, RouterProvider, createBrowserRouter } from 'react-router';
import { t } from '../../i18n/i18n';
import { FatalError } from '../../ui/FatalError';
import { InlineLoading } from '../../ui/InlineLoading';
import { AuthenticatedShell } from './AuthenticatedShell';
import { HomePage } from './HomePage';
import { LoginPage } from './LoginPage';
import { NotAvailablePage, NotFoundPage } from './NotAvailablePage';
import { WorkspaceLayout } from './WorkspaceLayout';
import { WorkspaceOverview } from './WorkspaceOverview';

const DocumentPage = lazy(() => import('./DocumentPage'));
const AccountPage = lazy(() => import('./AccountPage'));
const StandaloneAccount = lazy(() => import('./StandaloneAccount'));

function Deferred({ children }: { children: ReactNode }) {
  return <Suspense fallback={<InlineLoading message={t('common.loading')} />}>{children}</Suspense>;
}

const notAvailable = <NotAvailablePage />;

const pageRoutes = [
  { path: '/login', element: <LoginPage /> },
  { path: '/auth/callback', element: <Navigate to="/" replace /> },
  // The host opens the main window on the page's own file name.
  { path: '/index.html', element: <Navigate to="/" replace /> },
  { path: '/termos', element: notAvailable },
  { path: '/privacidade', element: notAvailable },
  { path: '/p/:token', element: notAvailable },
  {
    element: <AuthenticatedShell />,
    children: [
      { path: '/', element: <HomePage /> },
      { path: '/invite', element: notAvailable },
      { path: '/invite/document', element: notAvailable },
      { path: '/dev/api', element: notAvailable },
      ...['/conta', '/conta/plano', '/conta/conexoes', '/conta/propostas'].map((path) => ({
        path,
        element: (
          <Deferred>
            <StandaloneAccount />
          </Deferred>
        ),
      })),
      {
        path: '/w/:workspaceId',
        element: <WorkspaceLayout />,
        children: [
          { index: true, element: <WorkspaceOverview /> },
          { path: 'overview', element: <WorkspaceOverview /> },
          ...['d/:documentId', 'd/:documentId/r/:recordId'].map((path) => ({
            path,
            element: (
              <Deferred>
                <DocumentPage />
              </Deferred>
            ),
          })),
          { path: 'settings', element: <NotAvailablePage inside /> },
          {
            path: 'account',
            element: (
              <Deferred>
                <AccountPage />
              </Deferred>
            ),
          },
        ],
      },
    ],
  },
  { path: '*', element: <NotFoundPage /> },
];

// The router catches render failures of its pages itself; show them like the root boundary does.
export const mainRoutes = [{ errorElement: <FatalError />, children: pageRoutes }];

const router = createBrowserRouter(mainRoutes);

export function MainRouter() {
  return <RouterProvider router={router} />;
}
