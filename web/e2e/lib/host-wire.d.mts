export declare const COMMAND_ARGS: Record<
  string,
  [string, 'string' | 'boolean' | 'string-or-null'][]
>;
export declare function isCommand(name: string): boolean;
export declare function notFound(name: string): string;
export declare function notAllowed(name: string): string;
export declare function decodeArgs(
  name: string,
  args: unknown,
): { args: Record<string, unknown>; error?: undefined } | { error: string; args?: undefined };
export declare const SERVICE_PREFIX: string;
export declare function serviceAllowed(name: string, label: string): boolean;
export declare function labelOf(url: string): string;
export declare function hostEventMessage(
  event: string,
  payload: unknown,
): { event: string; payload: unknown };
export declare function rejectionText(error: unknown): string;
export declare const DEFAULT_SHORTCUT: string;
export declare function stickyDocumentOf(label: string): string | null;
export declare function stickyNotePath(record: {
  workspaceId: string;
  documentId: string;
  pinned: boolean;
}): string;
export interface StickyNoteRecord {
  workspaceId: string;
  documentId: string;
  pinned: boolean;
  open: boolean;
}
export interface DesktopModel {
  pending: { workspaceId: string; documentId: string } | null;
  shortcut: string | null;
  shortcutIssue: boolean;
  autostart: boolean;
  autostartRefused: boolean;
  refusedShortcuts: Set<string>;
  searchVisible: boolean;
  locale: string;
  stickyNotes: Map<string, StickyNoteRecord>;
}
export declare function createDesktopModel(
  deliver: (label: string, event: string, payload: unknown) => void,
  windows?: { destroy?(label: string): void; openSticky?(record: StickyNoteRecord): void },
): {
  model: DesktopModel;
  answers: Record<string, (args: Record<string, unknown>, label: string) => unknown>;
  showSearch(): void;
};
