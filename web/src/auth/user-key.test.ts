import { describe, expect, it } from 'vitest';
import { removeUserDrafts, userKey } from './user-key';

describe('userKey', () => {
  it.each([
    ['  auth0|abc.def@x-y:z_1  ', 'auth0_abc.def@x-y:z_1'],
    ['ana maria/ß', 'ana_maria__'],
    ['', 'anon'],
    ['   ', 'anon'],
    ['a'.repeat(130), 'a'.repeat(120)],
  ])('%j gives %j', (sub, expected) => {
    expect(userKey(sub)).toBe(expected);
  });
});

describe('removeUserDrafts', () => {
  it("removes only this user's page and board drafts", () => {
    const keep = [
      'tovira:poc:page:bruno:doc-1',
      'tovira:poc:page:ana_y:doc-1',
      'tovira:poc:page:ana_x',
      'tovira:desktop:sticky:doc-1',
    ];
    const remove = ['tovira:poc:page:ana_x:doc-1', 'tovira:poc:board:ana_x:board-2'];
    for (const key of [...keep, ...remove]) window.localStorage.setItem(key, '{}');

    removeUserDrafts(' ana|x ');

    expect(Object.keys(window.localStorage).sort()).toEqual([...keep].sort());
  });
});
