import { cleanup, configure } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';

// Page tests render whole views on a shared, often busy machine: findBy/waitFor get 5 s,
// well inside the test's own time-out (vite.config.ts), instead of the default second.
configure({ asyncUtilTimeout: 5000 });

beforeEach(() => {
  // Tests never reach a real server; those that need answers script their own.
  vi.stubGlobal(
    'fetch',
    vi.fn(() => Promise.reject(new TypeError('no network in tests'))),
  );
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  window.localStorage.clear();
  window.sessionStorage.clear();
  delete window.__TOVIRA_HOST__;
});
