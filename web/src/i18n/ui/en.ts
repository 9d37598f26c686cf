export const uiEn: Record<string, string> = {};
