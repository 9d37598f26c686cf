import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiRequestError } from '../../api/errors';
import { type NoteDraft, readDraft, writeDraft } from './note-draft';
import { NOT_SAVED_MESSAGE, NoteEditor, type ServerContent } from './note-editor';

const DOC = 'doc-1';

interface SaveCall {
  text: string;
  baseRevision: number;
  answer(revision: number): Promise<void>;
  fail(error: unknown): Promise<void>;
}

/** An editor over a scripted server whose every save waits to be answered. */
function editorWith({
  html = '<p></p>',
  revision = 3,
  editable = true,
  draft,
  reload,
  author,
}: {
  html?: string;
  revision?: number;
  editable?: boolean;
  draft?: NoteDraft;
  reload?: () => Promise<ServerContent>;
  author?: string;
} = {}) {
  if (draft) writeDraft(DOC, draft);
  const saves: SaveCall[] = [];
  const editor = new NoteEditor({
    documentId: DOC,
    editable,
    author,
    content: { html, revision },
    save: (text, baseRevision) =>
      new Promise((resolve, reject) => {
        saves.push({
          text,
          baseRevision,
          answer: (next) => settle(() => resolve({ revision: next })),
          fail: (error) => settle(() => reject(error)),
        });
      }),
    reload: reload ?? (() => Promise.reject(new Error('no reload scripted'))),
  });
  editor.activate();
  return { editor, saves, state: () => editor.getState() };
}

// Answers a request, then lets every promise that follows from it run.
async function settle(answer: () => void) {
  answer();
  await vi.advanceTimersByTimeAsync(0);
}

const conflict = () => new ApiRequestError(409, 'PAGE_CONTENT_CONFLICT', 'stale');
const offline = () => new ApiRequestError(0, 'NETWORK', 'down');

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('autosave', () => {
  it('typing "a", then "b" 300 ms later gives one save of "ab" 700 ms after the "b"', async () => {
    const { editor, saves, state } = editorWith();
    editor.change('a');
    await vi.advanceTimersByTimeAsync(300);
    editor.change('ab');
    expect(state().status).toBe('dirty');
    await vi.advanceTimersByTimeAsync(699);
    expect(saves).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves.map(({ text, baseRevision }) => ({ text, baseRevision }))).toEqual([
      { text: 'ab', baseRevision: 3 },
    ]);
    expect(state().status).toBe('saving');
    await saves[0].answer(4);
    expect(state()).toMatchObject({ status: 'saved', error: null });
    // Saved: nothing for the next window to take as unsaved typing.
    expect(readDraft(DOC)).toBeNull();
    await vi.advanceTimersByTimeAsync(5000);
    expect(saves).toHaveLength(1);
  });

  it('a change during a save is saved by a second save over the new revision, never in parallel', async () => {
    const { editor, saves, state } = editorWith();
    editor.change('a');
    await vi.advanceTimersByTimeAsync(700);
    editor.change('ab');
    expect(state().status).toBe('saving');
    await vi.advanceTimersByTimeAsync(300);
    expect(saves).toHaveLength(1);
    // The next save starts as soon as this one ends, not after another pause.
    await saves[0].answer(4);
    // The change typed meanwhile is based on the new revision, and kept as such.
    expect(readDraft(DOC)).toEqual({ text: 'ab', baseRevision: 4 });
    expect(saves.map(({ text, baseRevision }) => [text, baseRevision])).toEqual([
      ['a', 3],
      ['ab', 4],
    ]);
    expect(state().status).toBe('saving');
    await saves[1].answer(5);
    await vi.advanceTimersByTimeAsync(5000);
    expect(saves).toHaveLength(2);
    expect(state().status).toBe('saved');
    expect(readDraft(DOC)).toBeNull();
  });

  it('a save asked for during a save waits for it, then saves what is left', async () => {
    const { editor, saves } = editorWith();
    editor.change('a');
    await vi.advanceTimersByTimeAsync(700);
    editor.change('ab');
    const second = editor.save();
    await vi.advanceTimersByTimeAsync(0);
    expect(saves).toHaveLength(1);
    await saves[0].fail(offline());
    expect(saves.map((save) => save.text)).toEqual(['a', 'ab']);
    await saves[1].answer(4);
    await second;
  });

  it('a 409 turns to "conflict" and stops autosave; flush fails with it', async () => {
    const { editor, saves, state } = editorWith();
    editor.change('a');
    await vi.advanceTimersByTimeAsync(700);
    const error = conflict();
    await saves[0].fail(error);
    expect(state()).toMatchObject({ status: 'conflict', error, text: 'a' });
    editor.change('ab');
    await vi.advanceTimersByTimeAsync(5000);
    expect(saves).toHaveLength(1);
    await expect(editor.flush()).rejects.toBe(error);
    expect(saves).toHaveLength(1);
    expect(readDraft(DOC)).toEqual({ text: 'a', baseRevision: 3 });
  });

  it('any other failure turns to "error", keeps the text and its draft, and retry saves it', async () => {
    const { editor, saves, state } = editorWith();
    editor.change('a');
    await vi.advanceTimersByTimeAsync(700);
    await saves[0].fail(offline());
    expect(state()).toMatchObject({ status: 'error', text: 'a' });
    expect(readDraft(DOC)).toEqual({ text: 'a', baseRevision: 3 });
    const retry = editor.flush();
    await vi.advanceTimersByTimeAsync(0);
    expect(saves[1]).toMatchObject({ text: 'a', baseRevision: 3 });
    await saves[1].answer(4);
    await expect(retry).resolves.toBeUndefined();
    expect(state()).toMatchObject({ status: 'saved', error: null });
  });

  it('after an error the next change goes back to "dirty" and saves after the pause', async () => {
    const { editor, saves, state } = editorWith();
    editor.change('a');
    await vi.advanceTimersByTimeAsync(700);
    await saves[0].fail(offline());
    editor.change('ab');
    expect(state().status).toBe('dirty');
    await vi.advanceTimersByTimeAsync(700);
    expect(saves[1].text).toBe('ab');
  });

  it('typing back to the saved text drops the draft and the failed save', async () => {
    const { editor, saves, state } = editorWith({ html: '<p>hello</p>' });
    editor.change('hello world');
    await vi.advanceTimersByTimeAsync(700);
    await saves[0].fail(offline());
    editor.change('hello');
    expect(state()).toMatchObject({ status: 'saved', error: null, text: 'hello' });
    expect(readDraft(DOC)).toBeNull();
    await vi.advanceTimersByTimeAsync(5000);
    await expect(editor.flush()).resolves.toBeUndefined();
    expect(saves).toHaveLength(1);
  });

  it('typing back to the saved text during a save keeps that text to save next', async () => {
    const { editor, saves, state } = editorWith({ html: '<p>hello</p>' });
    editor.change('hello world');
    await vi.advanceTimersByTimeAsync(700);
    editor.change('hello');
    expect(readDraft(DOC)).toEqual({ text: 'hello', baseRevision: 3 });
    await saves[0].answer(4);
    expect(saves[1]).toMatchObject({ text: 'hello', baseRevision: 4 });
    await saves[1].answer(5);
    expect(state()).toMatchObject({ status: 'saved', text: 'hello' });
  });

  it('a read-only note neither saves nor keeps a draft', async () => {
    const { editor, saves } = editorWith({ editable: false });
    editor.change('a');
    await vi.advanceTimersByTimeAsync(5000);
    await editor.flush();
    expect(saves).toHaveLength(0);
    expect(readDraft(DOC)).toBeNull();
  });
});

describe('flush', () => {
  it('waits for the save in flight, then saves what was typed meanwhile', async () => {
    const { editor, saves } = editorWith();
    editor.change('a');
    await vi.advanceTimersByTimeAsync(700);
    editor.change('ab');
    let done = false;
    const flushed = editor.flush().then(() => (done = true));
    await saves[0].answer(4);
    expect(done).toBe(false);
    await saves[1].answer(5);
    await flushed;
    expect(saves.map((save) => save.text)).toEqual(['a', 'ab']);
  });

  it('fails when the save it waited for failed and its retry fails too', async () => {
    const { editor, saves } = editorWith();
    editor.change('a');
    await vi.advanceTimersByTimeAsync(700);
    const flushed = editor.flush();
    const outcome = flushed.catch((error: unknown) => error);
    await saves[0].fail(offline());
    const error = offline();
    await saves[1].fail(error);
    expect(await outcome).toBe(error);
  });

  it('resolves at once when nothing is pending', async () => {
    const { editor, saves } = editorWith({ html: '<p>x</p>' });
    await expect(editor.flush()).resolves.toBeUndefined();
    expect(saves).toHaveLength(0);
  });

  it('without a recorded error fails with the note text', async () => {
    const { editor, saves } = editorWith();
    editor.change('a');
    await vi.advanceTimersByTimeAsync(700);
    await saves[0].fail(undefined);
    const outcome = editor.flush().catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(0);
    await saves[1].fail(undefined);
    expect(await outcome).toEqual(new Error(NOT_SAVED_MESSAGE));
  });
});

describe('start with a local draft', () => {
  it.each([
    {
      name: 'same text as the server: deleted',
      editable: true,
      draft: { text: 'server', baseRevision: 1 },
      expected: { text: 'server', status: 'saved', staleDraft: null },
      stored: null,
      saved: [],
    },
    {
      name: 'same base revision: taken and saved',
      editable: true,
      draft: { text: 'server typed', baseRevision: 3 },
      expected: { text: 'server typed', status: 'dirty', staleDraft: null },
      stored: { text: 'server typed', baseRevision: 3 },
      saved: [['server typed', 3]],
    },
    {
      name: 'another revision: offered',
      editable: true,
      draft: { text: 'old typing', baseRevision: 2 },
      expected: { text: 'server', status: 'saved', staleDraft: 'old typing' },
      stored: { text: 'old typing', baseRevision: 2 },
      saved: [],
    },
    {
      name: 'read-only, same revision: never taken, kept',
      editable: false,
      draft: { text: 'typed', baseRevision: 3 },
      expected: { text: 'server', status: 'saved', staleDraft: null },
      stored: { text: 'typed', baseRevision: 3 },
      saved: [],
    },
    {
      name: 'read-only, other revision: never offered',
      editable: false,
      draft: { text: 'typed', baseRevision: 1 },
      expected: { text: 'server', status: 'saved', staleDraft: null },
      stored: { text: 'typed', baseRevision: 1 },
      saved: [],
    },
    {
      name: 'read-only, same text: deleted',
      editable: false,
      draft: { text: 'server', baseRevision: 1 },
      expected: { text: 'server', status: 'saved', staleDraft: null },
      stored: null,
      saved: [],
    },
  ])('$name', async ({ editable, draft, expected, stored, saved }) => {
    const { saves, state } = editorWith({ html: '<p>server</p>', editable, draft });
    expect(state()).toMatchObject(expected);
    expect(readDraft(DOC)).toEqual(stored);
    await vi.advanceTimersByTimeAsync(700);
    expect(saves.map(({ text, baseRevision }) => [text, baseRevision])).toEqual(saved);
  });

  it.each([
    ['typed by this user: taken', 'user-a', { status: 'dirty', staleDraft: null }, 1],
    ['typed by another user: only offered', 'user-b', { status: 'saved', staleDraft: 'typed' }, 0],
    ['of unknown author (older drafts): taken', undefined, { status: 'dirty' }, 1],
  ])('a draft at the current revision %s', async (_name, draftAuthor, expected, saveCount) => {
    const draft = {
      text: 'typed',
      baseRevision: 3,
      ...(draftAuthor ? { author: draftAuthor } : {}),
    };
    const { editor, saves, state } = editorWith({ html: '<p>server</p>', draft, author: 'user-a' });
    expect(state()).toMatchObject(expected);
    await vi.advanceTimersByTimeAsync(700);
    expect(saves).toHaveLength(saveCount);
    editor.change('mine');
    expect(readDraft(DOC)).toEqual({ text: 'mine', baseRevision: 3, author: 'user-a' });
  });

  it('"use local text" saves the draft over the current revision', async () => {
    const { editor, saves, state } = editorWith({
      html: '<p>server</p>',
      draft: { text: 'old typing', baseRevision: 2 },
    });
    editor.useDraft();
    expect(state()).toMatchObject({ text: 'old typing', status: 'dirty', staleDraft: null });
    expect(readDraft(DOC)).toEqual({ text: 'old typing', baseRevision: 3 });
    await vi.advanceTimersByTimeAsync(700);
    expect(saves.map(({ text, baseRevision }) => [text, baseRevision])).toEqual([
      ['old typing', 3],
    ]);
  });

  it('"discard" deletes the stored draft, but not one that typing has replaced', async () => {
    const untouched = editorWith({
      html: '<p>server</p>',
      draft: { text: 'old', baseRevision: 2 },
    });
    untouched.editor.discardDraft();
    expect(untouched.state().staleDraft).toBeNull();
    expect(readDraft(DOC)).toBeNull();

    const typed = editorWith({ html: '<p>server</p>', draft: { text: 'old', baseRevision: 2 } });
    typed.editor.change('server!');
    typed.editor.discardDraft();
    expect(readDraft(DOC)).toEqual({ text: 'server!', baseRevision: 3 });
  });
});

describe('reload', () => {
  it('replaces the text in conflict with the server text and deletes the draft', async () => {
    const { editor, saves, state } = editorWith({
      reload: async () => ({ html: '<p>theirs</p>', revision: 9 }),
    });
    editor.change('mine');
    await vi.advanceTimersByTimeAsync(700);
    await saves[0].fail(conflict());
    await editor.reload();
    expect(state()).toMatchObject({ text: 'theirs', status: 'saved', error: null });
    expect(readDraft(DOC)).toBeNull();
    editor.change('theirs, then mine');
    await vi.advanceTimersByTimeAsync(700);
    expect(saves[1]).toMatchObject({ text: 'theirs, then mine', baseRevision: 9 });
  });

  it('a failed reload shows "error" and keeps the text', async () => {
    const error = offline();
    const { editor, saves, state } = editorWith({ reload: () => Promise.reject(error) });
    editor.change('mine');
    await vi.advanceTimersByTimeAsync(700);
    await saves[0].fail(conflict());
    const reloading = editor.reload();
    expect(state().status).toBe('loading');
    await reloading;
    expect(state()).toMatchObject({ status: 'error', error, text: 'mine' });
  });
});
