import { UPDATE_ORIGIN, UPDATE_VERSIONS } from '../config.js';
import { artifactName } from './release.js';

export const PLATFORM_KEYS = [
  'linux-x86_64',
  'linux-x86_64-appimage',
  'linux-x86_64-deb',
  'windows-x86_64',
  'windows-x86_64-nsis',
];

// The manifest for a mode, or null when the endpoint is to answer "no update".
export function manifestFor(mode, release) {
  if (mode === 'none') return null;
  const version = UPDATE_VERSIONS[mode];
  const name = artifactName(version);
  const artifact = release.artifacts.get(name);
  const entry = { url: `${UPDATE_ORIGIN}/downloads/${name}`, signature: artifact.signature };
  return {
    version,
    notes: `Tovira ${version}: versão de desenvolvimento servida pelo devstack.`,
    pub_date: artifact.publishedAt,
    platforms: Object.fromEntries(PLATFORM_KEYS.map((key) => [key, entry])),
  };
}
