import { describe, expect, it } from 'vitest';
import { apiOrigin } from './deployment';

describe('the API origin of a build', () => {
  it.each([
    [undefined, 'http://localhost:5000'],
    ['  ', 'http://localhost:5000'],
    ['https://api.tovira.example/', 'https://api.tovira.example'],
    ['https://api.tovira.example:8443', 'https://api.tovira.example:8443'],
  ])('%j gives %s', (value, expected) => {
    expect(apiOrigin(value)).toBe(expected);
  });

  it.each(['https://api.tovira.example/api', 'ftp://api.tovira.example', 'api.tovira.example'])(
    'refuses %s, which is not an origin',
    (value) => {
      expect(() => apiOrigin(value)).toThrow();
    },
  );
});
