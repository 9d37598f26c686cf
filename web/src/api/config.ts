// Fixed when the client is built, from the deployment's API origin (build/deployment.ts).
declare const __TOVIRA_API_BASE__: string;

export function normalizeBaseUrl(value: string): string {
  return value.trim().replace(/\/+$/, '');
}

export const API_BASE_URL = normalizeBaseUrl(__TOVIRA_API_BASE__);

export function apiUrl(path: string): string {
  return `${API_BASE_URL}${path}`;
}
