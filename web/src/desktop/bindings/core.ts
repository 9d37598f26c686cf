import { requireHost } from '../host';

export function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return requireHost().invoke(name, args) as Promise<T>;
}
