import { describe, expect, it } from 'vitest';
import { apiOrigin } from './deployment';

describe('the API origin of a build', () => {
  it.each([
    [undefined, 'http://localhost:5000'],
    ['  ', 'http://localhost:5000'],
    ['https://api.tovira.example/', 'https://api.tovira.example'],
    ['https://api.tovira.example:8443', 'https://api.tovira.example:8443'],
    ['http://127.0.0.1:5000', 'http://127.0.0.1:5000'],
    ['http://[::1]:5000', 'http://[::1]:5000'],
  ])('%j gives %s', (value, expected) => {
    expect(apiOrigin(value)).toBe(expected);
  });

  it.each(['https://api.tovira.example/api', 'ftp://api.tovira.example', 'api.tovira.example'])(
    'refuses %s, which is not an origin',
    (value) => {
      expect(() => apiOrigin(value)).toThrow();
    },
  );

  // The client sends the bearer token with every call.
  it.each([
    'http://api.tovira.example',
    'http://localhost.tovira.example',
    'http://127.0.0.1.tovira.example',
    'http://10.0.0.5:5000',
  ])('refuses plain http to %s, which is not this machine', (value) => {
    expect(() => apiOrigin(value)).toThrow(/https/);
  });
});
