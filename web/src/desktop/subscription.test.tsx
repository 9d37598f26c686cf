import { render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '../test/fake-host';
import { onSearchOpened } from './events';
import { useHostSubscription } from './subscription';

function Listener({ onEvent, onReady }: { onEvent: () => void; onReady?: () => void }) {
  useHostSubscription(onSearchOpened, onEvent, onReady);
  return null;
}

describe('useHostSubscription', () => {
  it('delivers to the latest handler while mounted and unsubscribes on unmount', async () => {
    const host = installFakeHost();
    const first = vi.fn();
    const second = vi.fn();
    const ready = vi.fn();
    const view = render(<Listener onEvent={first} onReady={ready} />);
    await vi.waitFor(() => expect(ready).toHaveBeenCalledTimes(1));

    view.rerender(<Listener onEvent={second} />);
    host.emit('desktop:search-opened');
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);

    view.unmount();
    host.emit('desktop:search-opened');
    expect(second).toHaveBeenCalledTimes(1);
    expect(host.listeners.get('desktop:search-opened')?.size).toBe(0);
  });
});
