import { apiRequest } from './client';
import { parseContract, preferencesSchema } from './contracts';

export async function readAccountLocale(): Promise<string | null> {
  const data = await apiRequest('/account/preferences');
  return parseContract(preferencesSchema, data, 'preferências').locale ?? null;
}

export async function saveAccountLocale(locale: string): Promise<void> {
  await apiRequest('/account/preferences', { method: 'PATCH', body: { locale } });
}
