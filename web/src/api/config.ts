const DEFAULT_API_BASE_URL = 'http://localhost:5000/api';

export function normalizeBaseUrl(value: string | undefined): string {
  const base = value?.trim() || DEFAULT_API_BASE_URL;
  return base.replace(/\/+$/, '');
}

export const API_BASE_URL = normalizeBaseUrl(import.meta.env.VITE_TOVIRA_API_URL);

export function apiUrl(path: string): string {
  return `${API_BASE_URL}${path}`;
}
