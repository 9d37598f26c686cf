// What the desktop host says on the wire, for the scripted stand-ins of the host (the unit
// tests' fake and the browser tests' stand-in): the seventeen command names with their
// explicit arguments, the argument errors word for word, the refusals, the permission set
// of the service operations and the shape in which an event reaches a listener. The
// contract cases in host-contract.mjs run against the stand-ins and the real host alike.

/** Explicit arguments of each command, in reading order: [name, type]. */
export const COMMAND_ARGS = {
  close_sticky_note: [],
  set_sticky_note_pinned: [['pinned', 'boolean']],
  open_sticky_note: [
    ['workspaceId', 'string'],
    ['documentId', 'string'],
  ],
  open_desktop_document: [
    ['workspaceId', 'string'],
    ['documentId', 'string'],
  ],
  take_pending_desktop_document: [],
  clear_pending_desktop_document: [],
  set_desktop_autostart: [['enabled', 'boolean']],
  set_search_shortcut: [['accelerator', 'string-or-null']],
  show_desktop_search: [],
  hide_desktop_search: [],
  sync_desktop_locale: [['locale', 'string']],
  get_desktop_settings: [],
  desktop_auth_login: [],
  desktop_auth_session: [],
  desktop_auth_access_token: [],
  desktop_auth_refresh: [],
  desktop_auth_logout: [],
};

export const isCommand = (name) => Object.hasOwn(COMMAND_ARGS, name);
export const notFound = (name) => `Command ${name} not found`;
export const notAllowed = (name) => `Command ${name} not allowed by ACL`;

const EXPECTED = {
  string: 'a string',
  boolean: 'a boolean',
  'string-or-null': 'a string or null',
};

function fits(type, value) {
  if (type === 'boolean') return typeof value === 'boolean';
  if (type === 'string') return typeof value === 'string';
  return typeof value === 'string' || value === null;
}

function describe(value) {
  if (value === null) return 'null';
  if (typeof value === 'boolean') return `boolean \`${value}\``;
  if (typeof value === 'string') return `string ${JSON.stringify(value)}`;
  if (typeof value === 'number') {
    return Number.isInteger(value) ? `integer \`${value}\`` : `floating point \`${value}\``;
  }
  return Array.isArray(value) ? 'sequence' : 'map';
}

/**
 * Reads a command's explicit arguments as the host does: members looked up by exact name,
 * others ignored, an absent optional accelerator read as null.
 * Gives {args} or {error} with the host's message.
 */
export function decodeArgs(name, args) {
  const given = args && typeof args === 'object' && !Array.isArray(args) ? args : {};
  const out = {};
  for (const [key, type] of COMMAND_ARGS[name]) {
    const invalid = (reason) => `invalid args \`${key}\` for command \`${name}\`: ${reason}`;
    if (!Object.hasOwn(given, key) || given[key] === undefined) {
      if (type === 'string-or-null') {
        out[key] = null;
        continue;
      }
      return { error: invalid(`command ${name} missing required key ${key}`) };
    }
    const value = given[key];
    if (!fits(type, value)) {
      return { error: invalid(`invalid type: ${describe(value)}, expected ${EXPECTED[type]}`) };
    }
    out[key] = value;
  }
  return { args: out };
}

// Service operations by window label, as the built-in permission set grants them.
const GRANTS = [
  { prefix: 'plugin:event|', labels: () => true },
  { prefix: 'plugin:updater|', labels: (label) => label === 'main' },
  { prefix: 'plugin:window|start_dragging', labels: (label) => label === 'desktop-search' },
];

export const SERVICE_PREFIX = 'plugin:';

export function serviceAllowed(name, label) {
  return GRANTS.some((grant) => name.startsWith(grant.prefix) && grant.labels(label));
}

/** The window label of a page of the app, from its address, as the host gives its windows. */
export function labelOf(url) {
  const { pathname, searchParams } = new URL(url);
  if (/^\/desktop-search(\.html)?$/.test(pathname)) return 'desktop-search';
  if (/^\/sticky-note(\.html)?$/.test(pathname)) return `sticky-${searchParams.get('documentId')}`;
  return 'main';
}

/** What a listener receives: the event's name and its JSON payload, null when it has none. */
export function hostEventMessage(event, payload) {
  return { event, payload: payload === undefined ? null : JSON.parse(JSON.stringify(payload)) };
}

/** The text a rejection carries: the host rejects with the message string alone. */
export function rejectionText(error) {
  return error instanceof Error ? error.message : String(error);
}

export const DEFAULT_SHORTCUT = 'CommandOrControl+Shift+Space';

/** The document id of a sticky note window's label ("sticky-" and at least one more character). */
export function stickyDocumentOf(label) {
  return label.length >= 8 && label.startsWith('sticky-') ? label.slice(7) : null;
}

/** The page of a sticky note window; the ids are form-encoded, as the host puts them. */
export function stickyNotePath({ workspaceId, documentId, pinned }) {
  const query = new URLSearchParams({ workspaceId, documentId, pinned: pinned ? '1' : '0' });
  return `/sticky-note.html?${query}`;
}

/**
 * The host's desktop commands as a small in-memory model, for stand-ins: the pending
 * document of the hand-off, the settings, the quick search window's visibility and the
 * sticky note records. `deliver(label, event, payload)` sends an event to a window label;
 * `windows.destroy(label)` and `windows.openSticky(record)` stand for the host destroying
 * a window and creating a sticky note window, where the stand-in has windows. Each answer
 * gets the arguments and the calling window's label.
 * Accelerators in `refusedShortcuts` fail to register; `autostartRefused` makes the
 * system refuse start at login.
 */
export function createDesktopModel(deliver, windows = {}) {
  const model = {
    pending: null,
    shortcut: DEFAULT_SHORTCUT,
    shortcutIssue: false,
    autostart: false,
    autostartRefused: false,
    refusedShortcuts: new Set(),
    searchVisible: false,
    locale: 'pt-BR',
    stickyNotes: new Map(),
  };
  const settings = () => ({
    searchShortcut: model.shortcut,
    shortcutIssue: model.shortcutIssue ? 'unavailable' : null,
    autostartEnabled: model.autostart,
  });
  const showSearch = () => {
    model.searchVisible = true;
    deliver('desktop-search', 'desktop:search-opened', null);
  };
  const answers = {
    open_desktop_document({ workspaceId, documentId }) {
      model.pending = { workspaceId, documentId };
      deliver('main', 'desktop:open-document', { workspaceId, documentId });
      model.searchVisible = false;
      return null;
    },
    take_pending_desktop_document() {
      const document = model.pending;
      model.pending = null;
      return document;
    },
    clear_pending_desktop_document() {
      model.pending = null;
      return null;
    },
    get_desktop_settings: settings,
    set_search_shortcut({ accelerator }) {
      if (accelerator === model.shortcut && !model.shortcutIssue) return settings();
      if (accelerator === null) {
        model.shortcut = null;
        model.shortcutIssue = false;
        return settings();
      }
      if (model.refusedShortcuts.has(accelerator)) {
        model.shortcutIssue = true;
        return settings();
      }
      model.shortcut = accelerator;
      model.shortcutIssue = false;
      return settings();
    },
    set_desktop_autostart({ enabled }) {
      if (model.autostartRefused) throw new Error('o sistema recusou a inicialização automática');
      model.autostart = enabled;
      return settings();
    },
    show_desktop_search() {
      showSearch();
      return null;
    },
    hide_desktop_search() {
      model.searchVisible = false;
      return null;
    },
    sync_desktop_locale({ locale }) {
      model.locale = locale;
      return null;
    },
    open_sticky_note({ workspaceId, documentId }) {
      // A document's record is kept for good: its workspace and pin state stay as stored.
      const record = model.stickyNotes.get(documentId);
      if (record) record.open = true;
      else
        model.stickyNotes.set(documentId, { workspaceId, documentId, pinned: false, open: true });
      return null;
    },
    close_sticky_note(_args, label) {
      const record = model.stickyNotes.get(stickyDocumentOf(label));
      if (record) record.open = false;
      windows.destroy?.(label);
      return null;
    },
    set_sticky_note_pinned({ pinned }, label) {
      const documentId = stickyDocumentOf(label);
      if (documentId === null) throw new Error('A janela não é uma nota adesiva.');
      const record = model.stickyNotes.get(documentId);
      if (!record) throw new Error('A nota adesiva não foi encontrada.');
      record.pinned = pinned;
      record.open = true;
      // The pin state is applied by replacing the window with one in the new state.
      windows.destroy?.(label);
      windows.openSticky?.({ ...record });
      return null;
    },
  };
  return { model, answers, showSearch };
}
