// Contract cases of the host as a page of the main window meets it. Each case runs inside
// the page with the page's host object and gives what it observed; the same cases run
// against the unit tests' fake, the browser tests' stand-in and the real host, so the
// stand-ins cannot drift from what the host speaks. Case bodies are sent into pages as
// source text: they use nothing but their argument.

export const HOST_CONTRACT = [
  {
    name: 'an unknown command is refused with a plain string naming it',
    run: async (host) => {
      try {
        return { resolved: await host.invoke('nope', {}) };
      } catch (error) {
        return { type: typeof error, text: String(error) };
      }
    },
    expected: { type: 'string', text: 'Command nope not found' },
  },
  {
    name: 'command names match exactly, case included',
    run: async (host) => host.invoke('Take_pending_desktop_document', {}).catch(String),
    expected: 'Command Take_pending_desktop_document not found',
  },
  {
    name: 'a missing argument is refused before the command runs',
    run: async (host) =>
      host.invoke('open_desktop_document', { workspaceId: 'ws-contract' }).catch(String),
    expected:
      'invalid args `documentId` for command `open_desktop_document`: ' +
      'command open_desktop_document missing required key documentId',
  },
  {
    name: 'an argument of the wrong type is refused',
    run: async (host) =>
      host
        .invoke('open_desktop_document', { workspaceId: 'ws-contract', documentId: 7 })
        .catch(String),
    expected:
      'invalid args `documentId` for command `open_desktop_document`: ' +
      'invalid type: integer `7`, expected a string',
  },
  {
    name: 'with nothing pending the hand-off answers null, whatever members are sent',
    run: async (host) => {
      await host.invoke('clear_pending_desktop_document', {});
      return host.invoke('take_pending_desktop_document', { extra: true });
    },
    expected: null,
  },
  {
    name: 'a handed-off document reaches a listener as {event, payload} and is taken once',
    run: async (host) => {
      let hear = () => {};
      const heard = new Promise((resolve) => {
        hear = resolve;
        setTimeout(() => resolve('no event within 5 s'), 5000);
      });
      // The listener is in place once listen resolves; an event sent before then is lost.
      const stop = await host.listen('desktop:open-document', hear);
      await host.invoke('open_desktop_document', {
        workspaceId: 'ws-contract',
        documentId: 'doc-contract',
      });
      const message = await heard;
      stop();
      return {
        message,
        members: typeof message === 'object' ? Object.keys(message) : [],
        payloadText: JSON.stringify(message?.payload),
        first: await host.invoke('take_pending_desktop_document', {}),
        second: await host.invoke('take_pending_desktop_document', {}),
      };
    },
    expected: {
      message: {
        event: 'desktop:open-document',
        payload: { workspaceId: 'ws-contract', documentId: 'doc-contract' },
      },
      members: ['event', 'payload'],
      payloadText: '{"workspaceId":"ws-contract","documentId":"doc-contract"}',
      first: { workspaceId: 'ws-contract', documentId: 'doc-contract' },
      second: null,
    },
  },
  {
    name: 'an event sent to the window without a payload arrives with payload null, until unlistened',
    run: async (host) => {
      // `listener`, wrapped so that `done` resolves at its first call (or after 5 s without one).
      const firstCall = (listener) => {
        let called = () => {};
        const done = new Promise((resolve) => {
          called = resolve;
          setTimeout(resolve, 5000);
        });
        const wrapped = (message) => {
          listener(message);
          called();
        };
        return { done, listener: wrapped };
      };
      const heard = [];
      const ping = firstCall((message) => heard.push(message));
      const stop = await host.listen('contract:ping', ping.listener);
      await host.emitTo('main', 'contract:ping');
      await ping.done;
      stop();
      // A listener of the same event is handed the late one in the same delivery that
      // would reach the stopped one: once it has it, the stopped one has had its chance.
      const witness = firstCall(() => {});
      const stopWitness = await host.listen('contract:ping', witness.listener);
      await host.emitTo('main', 'contract:ping', { late: true });
      await witness.done;
      stopWitness();
      return heard;
    },
    expected: [{ event: 'contract:ping', payload: null }],
  },
  {
    name: 'a note is pinned only from its own window, and only with a boolean',
    run: async (host) => ({
      fromMain: await host.invoke('set_sticky_note_pinned', { pinned: true }).catch(String),
      asText: await host.invoke('set_sticky_note_pinned', { pinned: 'true' }).catch(String),
      missing: await host.invoke('set_sticky_note_pinned', {}).catch(String),
    }),
    expected: {
      fromMain: 'A janela não é uma nota adesiva.',
      asText:
        'invalid args `pinned` for command `set_sticky_note_pinned`: ' +
        'invalid type: string "true", expected a boolean',
      missing:
        'invalid args `pinned` for command `set_sticky_note_pinned`: ' +
        'command set_sticky_note_pinned missing required key pinned',
    },
  },
  {
    name: 'the desktop settings have their three members in order, each of its kind',
    run: async (host) => {
      const settings = await host.invoke('get_desktop_settings', {});
      const { searchShortcut, shortcutIssue, autostartEnabled } = settings;
      return {
        members: Object.keys(settings),
        searchShortcut: searchShortcut === null || typeof searchShortcut === 'string',
        shortcutIssue: shortcutIssue === null || shortcutIssue === 'unavailable',
        autostartEnabled: typeof autostartEnabled === 'boolean',
      };
    },
    expected: {
      members: ['searchShortcut', 'shortcutIssue', 'autostartEnabled'],
      searchShortcut: true,
      shortcutIssue: true,
      autostartEnabled: true,
    },
  },
];

/** The source text of an expression that runs a case in a page and gives its promise. */
export const caseSource = (contractCase) =>
  `(${contractCase.run.toString()})(window.__TOVIRA_HOST__)`;
