// Unsaved note text kept in local storage, one entry per document, shared by every
// window of the origin. Storage that cannot be reached counts as empty.

export interface NoteDraft {
  text: string;
  baseRevision: number;
  /** Who typed it (the user's subject), when known. */
  author?: string;
}

export const DRAFT_KEY_PREFIX = 'tovira:desktop:sticky:';

const keyOf = (documentId: string) => `${DRAFT_KEY_PREFIX}${documentId}`;

function isDraft(value: unknown): value is NoteDraft {
  if (!value || typeof value !== 'object') return false;
  const { text, baseRevision } = value as Record<string, unknown>;
  return (
    typeof text === 'string' &&
    typeof baseRevision === 'number' &&
    Number.isSafeInteger(baseRevision) &&
    baseRevision >= 0
  );
}

export function readDraft(documentId: string): NoteDraft | null {
  try {
    const stored = window.localStorage.getItem(keyOf(documentId));
    if (stored === null) return null;
    const value: unknown = JSON.parse(stored);
    if (!isDraft(value)) return null;
    const draft: NoteDraft = { text: value.text, baseRevision: value.baseRevision };
    if (typeof value.author === 'string' && value.author) draft.author = value.author;
    return draft;
  } catch {
    return null;
  }
}

export function writeDraft(documentId: string, draft: NoteDraft): void {
  try {
    window.localStorage.setItem(
      keyOf(documentId),
      JSON.stringify({
        text: draft.text,
        baseRevision: draft.baseRevision,
        ...(draft.author ? { author: draft.author } : {}),
      }),
    );
  } catch {
    // Without storage the note still works; it just keeps no draft.
  }
}

export function deleteDraft(documentId: string): void {
  try {
    window.localStorage.removeItem(keyOf(documentId));
  } catch {
    // As above.
  }
}
