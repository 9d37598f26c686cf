import { type QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { type ReactNode, useState } from 'react';
import { AuthProvider } from '../auth/AuthProvider';
import { LanguageProvider } from '../i18n/LanguageProvider';
import { ContextMenuProvider } from '../ui/context-menu';
import { ErrorBoundary } from '../ui/ErrorBoundary';
import { NoticeProvider } from '../ui/notices';
import { ThemeProvider } from '../ui/theme';
import { TooltipProvider } from '../ui/tooltip';
import { createQueryClient } from './query-client';
import '../ui/styles/base.css';

/** The providers every page mounts around its view, from the outside in. */
export function RootProviders({ children, client }: { children: ReactNode; client?: QueryClient }) {
  const [queryClient] = useState(() => client ?? createQueryClient());
  return (
    <ThemeProvider>
      <ErrorBoundary>
        <QueryClientProvider client={queryClient}>
          <TooltipProvider delayMs={300}>
            <AuthProvider>
              <LanguageProvider>
                <NoticeProvider>
                  <ContextMenuProvider>{children}</ContextMenuProvider>
                </NoticeProvider>
              </LanguageProvider>
            </AuthProvider>
          </TooltipProvider>
        </QueryClientProvider>
      </ErrorBoundary>
    </ThemeProvider>
  );
}
