import { describe, expect, it } from 'vitest';
import type { UpdateProgress } from '../../../desktop/updater';
import {
  INITIAL_UPDATE_PANEL,
  type UpdatePanelAction,
  formatBytes,
  percentOf,
  updatePanelReducer,
} from './update-panel-model';

const run = (actions: UpdatePanelAction[]) =>
  actions.reduce(updatePanelReducer, INITIAL_UPDATE_PANEL);
const progress = (...events: UpdateProgress[]): UpdatePanelAction[] =>
  events.map((event) => ({ type: 'progress', progress: event }));
const AVAILABLE = { available: true as const, version: '0.16.0', notes: null };

describe('update panel', () => {
  it('checks, then counts the download up from the progress events', () => {
    const states = [
      run([{ type: 'check' }]),
      run([{ type: 'check' }, { type: 'checked', result: AVAILABLE }, { type: 'install' }]),
      run([
        { type: 'install' },
        ...progress(
          { event: 'Started', contentLength: 1000 },
          { event: 'Progress', chunkLength: 300 },
          { event: 'Progress', chunkLength: 456 },
        ),
      ]),
      run([
        { type: 'install' },
        ...progress({ event: 'Started', contentLength: 1000 }, { event: 'Finished' }),
      ]),
    ];
    expect(states.map(({ phase }) => phase)).toEqual([
      'checking',
      'installing',
      'installing',
      'installing',
    ]);
    expect(states[1].result).toEqual(AVAILABLE);
    expect(states[2].progress).toEqual({ received: 756, total: 1000, finished: false });
    expect(percentOf(states[2].progress!)).toBe(75);
    expect(states[3].progress).toEqual({ received: 1000, total: 1000, finished: true });
  });

  it.each([
    ['unknown size', null, 100, null],
    ['a size the chunks exceed', 10, 25, 100],
  ])('with %s the percent is %s', (_name, total, received, percent) => {
    const state = run([
      { type: 'install' },
      ...progress(
        { event: 'Started', contentLength: total },
        { event: 'Progress', chunkLength: received },
      ),
    ]);
    expect(percentOf(state.progress!)).toBe(percent);
  });

  it('a failure returns to idle with the words, keeps the last result and drops the progress', () => {
    const state = run([
      { type: 'checked', result: AVAILABLE },
      { type: 'install' },
      ...progress({ event: 'Started', contentLength: 5 }),
      { type: 'failed', error: 'Download request failed with status: 404' },
    ]);
    expect(state).toEqual({
      phase: 'idle',
      result: AVAILABLE,
      error: 'Download request failed with status: 404',
      progress: null,
    });
    expect(run([{ type: 'failed', error: 'x' }, { type: 'check' }]).error).toBeNull();
  });

  it('ignores progress that arrives when no install runs', () => {
    const idle = run(progress({ event: 'Progress', chunkLength: 10 }));
    expect(idle.progress).toBeNull();
  });

  it.each([
    [2048, 'pt-BR', '2 kB'],
    [5 * 1024 * 1024 + 300_000, 'en', '5.3 MB'],
    [5 * 1024 * 1024 + 300_000, 'pt-BR', '5,3 MB'],
  ])('%i bytes in %s read %s', (bytes, language, text) => {
    expect(formatBytes(bytes, language).replace(/\s/g, ' ')).toBe(text);
  });
});
