export const uiEs: Record<string, string> = {};
