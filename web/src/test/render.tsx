import { QueryClient } from '@tanstack/react-query';
import { render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { RouterProvider, createMemoryRouter } from 'react-router';
import { RootProviders } from '../entries/RootProviders';
import { mainRoutes } from '../pages/main/MainRouter';

export function testQueryClient() {
  return new QueryClient({
    defaultOptions: { queries: { retry: false }, mutations: { retry: false } },
  });
}

export function renderWithProviders(view: ReactNode) {
  const client = testQueryClient();
  return { client, ...render(<RootProviders client={client}>{view}</RootProviders>) };
}

export function renderMainPage(path: string) {
  const router = createMemoryRouter(mainRoutes, { initialEntries: [path] });
  return { router, ...renderWithProviders(<RouterProvider router={router} />) };
}

export const jsonResponse = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { 'content-type': 'application/json' } });

export const SIGNED_IN = {
  desktop_auth_session: {
    user: { sub: 'user-ana', name: 'Ana', email: 'ana@tovira.test', picture: null },
  },
  desktop_auth_access_token: 'token-1',
};
