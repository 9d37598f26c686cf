import { describe, expect, it } from 'vitest';
import { loginLocation, safeReturnTo } from './return-to';

const HERE = 'tovira://localhost/login?returnTo=x';

describe('safeReturnTo', () => {
  it.each([
    ['/w/ws-1/d/doc-2?x=1#h', '/w/ws-1/d/doc-2?x=1#h'],
    ['/', '/'],
    [null, '/'],
    ['', '/'],
    ['//evil.example/path', '/'],
    ['https://evil.example/w/1', '/'],
    ['tovira://localhost/w/1', '/'],
    ['w/relative', '/'],
    ['/login', '/'],
    ['/login?returnTo=/w/1', '/'],
    ['/loginx', '/'],
    ['/auth/callback?code=1', '/'],
    ['/./login', '/'],
  ])('%j gives %j', (value, expected) => {
    expect(safeReturnTo(value, HERE)).toBe(expected);
  });

  it('rejects a backslash trick on an http origin', () => {
    expect(safeReturnTo('/\\evil.example', 'http://localhost:4005/login')).toBe('/');
  });
});

describe('loginLocation', () => {
  it.each([
    ['/w/1/d/2?tab=a#top', '/login?returnTo=%2Fw%2F1%2Fd%2F2%3Ftab%3Da%23top'],
    ['/login?returnTo=%2Fw', '/login?returnTo=%2F'],
  ])('from %s', (path, expected) => {
    expect(loginLocation(path, 'http://localhost/')).toBe(expected);
  });
});
