import { type HostEvent, requireHost, type Unlisten } from '../host';

export function listen(event: string, handler: (message: HostEvent) => void): Promise<Unlisten> {
  return requireHost().listen(event, handler);
}

export function emit(event: string, payload: unknown = null): Promise<void> {
  return requireHost().emit(event, payload);
}

export function emitTo(label: string, event: string, payload: unknown = null): Promise<void> {
  return requireHost().emitTo(label, event, payload);
}
