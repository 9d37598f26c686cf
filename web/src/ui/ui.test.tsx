import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { renderWithProviders } from '../test/render';
import { ErrorBoundary } from './ErrorBoundary';
import { NOTICE_DURATION_MS, useNotice } from './notices';
import { reloadWindow } from './window-location';

vi.mock('./window-location', () => ({
  assignWindowLocation: vi.fn(),
  replaceWindowLocation: vi.fn(),
  reloadWindow: vi.fn(),
}));

function Broken(): never {
  throw new Error('render failed');
}

describe('error boundary', () => {
  it('shows its texts instead of a blank window and reloads on request', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <ErrorBoundary>
        <Broken />
      </ErrorBoundary>,
    );
    expect(screen.getByRole('heading').textContent).toBe('Não foi possível abrir o Tovira');
    expect(screen.getByText(/Seus documentos continuam salvos/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Tentar novamente' }));
    expect(reloadWindow).toHaveBeenCalledTimes(1);
  });
});

it('a page that fails inside the router shows the same texts', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  const { createMemoryRouter, RouterProvider } = await import('react-router');
  const { mainRoutes } = await import('../pages/main/MainRouter');
  const router = createMemoryRouter(
    [{ ...mainRoutes[0], children: [{ path: '/', element: <Broken /> }] }],
    { initialEntries: ['/'] },
  );
  render(<RouterProvider router={router} />);
  expect(screen.getByRole('heading').textContent).toBe('Não foi possível abrir o Tovira');
});

describe('notices', () => {
  function Trigger() {
    const { notify } = useNotice();
    return (
      <>
        <button onClick={() => notify('Primeiro')}>first</button>
        <button onClick={() => notify('Salvo com sucesso', 'success')}>second</button>
      </>
    );
  }

  it('shows one notice at a time, replaced by the next, closable', () => {
    renderWithProviders(<Trigger />);
    fireEvent.click(screen.getByText('first'));
    expect(screen.getByRole('alert').textContent).toContain('Primeiro');

    fireEvent.click(screen.getByText('second'));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('status').textContent).toContain('Salvo com sucesso');

    fireEvent.click(screen.getByRole('button', { name: 'Fechar aviso' }));
    expect(screen.queryByText('Salvo com sucesso')).toBeNull();
  });

  it('goes away by itself after its time', () => {
    vi.useFakeTimers();
    try {
      renderWithProviders(<Trigger />);
      fireEvent.click(screen.getByText('first'));
      act(() => vi.advanceTimersByTime(NOTICE_DURATION_MS - 1));
      expect(screen.getByRole('alert')).toBeTruthy();
      act(() => vi.advanceTimersByTime(1));
      expect(screen.queryByRole('alert')).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});
