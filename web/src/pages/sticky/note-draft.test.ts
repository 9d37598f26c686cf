import { afterEach, describe, expect, it, vi } from 'vitest';
import { DRAFT_KEY_PREFIX, deleteDraft, readDraft, writeDraft } from './note-draft';

const KEY = `${DRAFT_KEY_PREFIX}doc-1`;

afterEach(() => {
  vi.restoreAllMocks();
});

describe('local draft of a note', () => {
  it('is kept per document, without the workspace, as {text, baseRevision}', () => {
    writeDraft('doc-1', { text: 'oi', baseRevision: 4 });
    expect(window.localStorage.getItem('tovira:desktop:sticky:doc-1')).toBe(
      '{"text":"oi","baseRevision":4}',
    );
    expect(readDraft('doc-1')).toEqual({ text: 'oi', baseRevision: 4 });
    expect(readDraft('doc-2')).toBeNull();
    deleteDraft('doc-1');
    expect(readDraft('doc-1')).toBeNull();
  });

  it.each([
    ['not JSON', '{text'],
    ['not an object', '"text"'],
    ['null', 'null'],
    ['text not a string', '{"text":1,"baseRevision":0}'],
    ['revision missing', '{"text":"a"}'],
    ['revision negative', '{"text":"a","baseRevision":-1}'],
    ['revision not whole', '{"text":"a","baseRevision":1.5}'],
    ['revision beyond 2^53 - 1', '{"text":"a","baseRevision":9007199254740992}'],
    ['revision as text', '{"text":"a","baseRevision":"1"}'],
  ])('an entry whose %s counts as no draft', (_name, stored) => {
    window.localStorage.setItem(KEY, stored);
    expect(readDraft('doc-1')).toBeNull();
  });

  it('accepts the largest safe revision and ignores other members', () => {
    window.localStorage.setItem(KEY, '{"text":"","baseRevision":9007199254740991,"x":1}');
    expect(readDraft('doc-1')).toEqual({ text: '', baseRevision: 9007199254740991 });
  });

  it('storage that cannot be reached reads as empty and drops writes', () => {
    const denied = () => {
      throw new DOMException('denied', 'SecurityError');
    };
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(denied);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(denied);
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(denied);
    expect(() => writeDraft('doc-1', { text: 'a', baseRevision: 0 })).not.toThrow();
    expect(() => deleteDraft('doc-1')).not.toThrow();
    expect(readDraft('doc-1')).toBeNull();
  });
});
