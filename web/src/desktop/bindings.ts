import { loadOnce } from './load-once';

// The host bindings stay out of the pages' first scripts and load on first use.
export const loadCommandBindings = loadOnce(() => import('./bindings/core'));
export const loadEventBindings = loadOnce(() => import('./bindings/event'));
export const loadUpdaterBindings = loadOnce(() => import('./bindings/updater'));
export const loadProcessBindings = loadOnce(() => import('./bindings/process'));
// Sign-in keeps a load of its own so that it never waits behind another caller's.
export const loadAuthCommandBindings = loadOnce(() => import('./bindings/core'));
