import { ApiRequestError } from '../../api/errors';
import { deleteDraft, type NoteDraft, readDraft, writeDraft } from './note-draft';
import { htmlToText } from './note-text';

export type NoteStatus = 'loading' | 'saved' | 'dirty' | 'saving' | 'conflict' | 'error';

export interface NoteEditorState {
  text: string;
  status: NoteStatus;
  /** The last save or reload failure. */
  error: unknown;
  /** The text of a local draft offered to the user. */
  staleDraft: string | null;
}

export interface ServerContent {
  html: string;
  revision: number;
}

export interface NoteEditorOptions {
  documentId: string;
  editable: boolean;
  content: ServerContent;
  /** The signed-in user's subject: drafts are marked with it. */
  author?: string;
  /** Saves the text over the base revision; gives the new revision. */
  save(text: string, baseRevision: number): Promise<{ revision: number }>;
  /** Reads the content again. */
  reload(): Promise<ServerContent>;
}

export const AUTOSAVE_DELAY_MS = 700;
export const NOT_SAVED_MESSAGE = 'A nota não foi salva.';

const isConflict = (error: unknown) => error instanceof ApiRequestError && error.status === 409;

/**
 * One note's text and the machine that saves it: autosave after a pause, at most
 * one save request at a time, a change made during a save saved by the next one,
 * and the text always kept in the area and in the local draft until it is saved; then the
 * draft goes.
 */
export class NoteEditor {
  readonly editable: boolean;
  #options: NoteEditorOptions;
  #state: NoteEditorState;
  #listeners = new Set<() => void>();
  #baseRevision: number;
  #lastSavedText: string;
  #pending = false;
  #inFlight: Promise<unknown> | null = null;
  #timer: ReturnType<typeof setTimeout> | null = null;

  constructor(options: NoteEditorOptions) {
    this.#options = options;
    this.editable = options.editable;
    const serverText = htmlToText(options.content.html);
    this.#baseRevision = options.content.revision;
    this.#lastSavedText = serverText;
    this.#state = { text: serverText, status: 'saved', error: null, staleDraft: null };

    const draft = readDraft(options.documentId);
    if (!draft) return;
    if (draft.text === serverText) {
      deleteDraft(options.documentId);
    } else if (
      this.editable &&
      draft.baseRevision === options.content.revision &&
      this.#ownDraft(draft)
    ) {
      // Typed on top of what the server still holds: carry on as if never interrupted.
      this.#state = { ...this.#state, text: draft.text, status: 'dirty' };
      this.#pending = true;
    } else if (this.editable) {
      this.#state = { ...this.#state, staleDraft: draft.text };
    }
  }

  // Another user's typing (left on this computer after a sign-out) is only ever offered.
  #ownDraft(draft: NoteDraft): boolean {
    return !draft.author || !this.#options.author || draft.author === this.#options.author;
  }

  #write(text: string, baseRevision: number) {
    writeDraft(this.#options.documentId, { text, baseRevision, author: this.#options.author });
  }

  getState = (): NoteEditorState => this.#state;

  subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  };

  #set(patch: Partial<NoteEditorState>) {
    this.#state = { ...this.#state, ...patch };
    this.#listeners.forEach((listener) => listener());
  }

  /** Starts the autosave of a draft taken at start; runs when the view mounts. */
  activate(): void {
    if (this.#pending && !this.#timer) this.#schedule();
  }

  /** Stops the autosave timer; runs when the view unmounts. */
  dispose(): void {
    if (this.#timer) clearTimeout(this.#timer);
    this.#timer = null;
  }

  #schedule() {
    this.dispose();
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.flush().catch(() => {
        // The status shows the failure.
      });
    }, AUTOSAVE_DELAY_MS);
  }

  /** The user changed the text. */
  change(text: string): void {
    if (text === this.#state.text) return;
    this.#set({ text });
    const { status } = this.#state;
    if (!this.editable || status === 'loading' || status === 'conflict') return;
    if (text === this.#lastSavedText && !this.#inFlight) {
      // Back at what the server holds: nothing to save, and a draft of the text typed before
      // would come back, and be saved, at the next start.
      deleteDraft(this.#options.documentId);
      this.#pending = false;
      this.dispose();
      this.#set({ status: 'saved', error: null });
      return;
    }
    this.#write(text, this.#baseRevision);
    this.#pending = true;
    if (!this.#inFlight) this.#set({ status: 'dirty' });
    this.#schedule();
  }

  /** One step of the save machine. */
  async save(): Promise<void> {
    if (this.#inFlight) {
      await this.#inFlight.catch(() => {});
      if (this.#pending && this.#state.status !== 'conflict') return this.save();
      return;
    }
    if (!this.editable || !this.#pending || this.#state.status === 'conflict') return;
    const sent = this.#state.text;
    this.#pending = false;
    this.#set({ status: 'saving' });
    const request = this.#options.save(sent, this.#baseRevision);
    this.#inFlight = request;
    try {
      const { revision } = await request;
      this.#baseRevision = revision;
      this.#lastSavedText = sent;
      if (this.#state.text === sent) {
        // Nothing is left unsaved. A draft kept now would come back at the next start
        // (restart, pin) as unsaved typing, or be offered over a later edit made elsewhere.
        deleteDraft(this.#options.documentId);
        this.#set({ status: 'saved', error: null });
      } else {
        // A change typed during the save is based on the new revision now and must
        // survive a crash before the next save.
        this.#write(this.#state.text, revision);
        this.#pending = true;
        this.#set({ error: null });
      }
    } catch (error) {
      this.#pending = true;
      this.#set({ error, status: isConflict(error) ? 'conflict' : 'error' });
      throw error;
    } finally {
      this.#inFlight = null;
    }
    if (this.#pending) await this.save();
  }

  async #settle() {
    while (this.#inFlight) await this.#inFlight.catch(() => {});
  }

  /** Saves whatever is pending; fails when the text could not be saved. */
  async flush(): Promise<void> {
    await this.#settle();
    if (this.#pending && this.#state.status !== 'conflict') {
      await this.save().catch(() => {});
      await this.#settle();
    }
    const { status, error } = this.#state;
    if (status === 'error' || status === 'conflict') {
      throw error ?? new Error(NOT_SAVED_MESSAGE);
    }
  }

  /** Replaces the text with the server's; the text that failed to save is dropped. */
  async reload(): Promise<void> {
    if (this.#inFlight) await this.#settle();
    this.dispose();
    this.#set({ status: 'loading' });
    try {
      const content = await this.#options.reload();
      deleteDraft(this.#options.documentId);
      const text = htmlToText(content.html);
      this.#baseRevision = content.revision;
      this.#lastSavedText = text;
      this.#pending = false;
      this.#set({ text, status: 'saved', error: null, staleDraft: null });
    } catch (error) {
      this.#set({ error, status: 'error' });
    }
  }

  /** Puts the offered draft into the area; autosave saves it over the current revision. */
  useDraft(): void {
    const draft = this.#state.staleDraft;
    if (draft === null) return;
    this.#set({ staleDraft: null });
    this.change(draft);
  }

  /** Drops the offered draft, and the stored one unless typing has replaced it already. */
  discardDraft(): void {
    const draft = this.#state.staleDraft;
    if (draft === null) return;
    this.#set({ staleDraft: null });
    if (readDraft(this.#options.documentId)?.text === draft) deleteDraft(this.#options.documentId);
  }
}
