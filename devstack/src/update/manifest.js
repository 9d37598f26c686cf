import { UPDATE_ORIGIN, UPDATE_VERSIONS } from '../config.js';
import { findRelease } from './release.js';

// The manifest for a mode and a target, or null when the endpoint is to answer "no update":
// mode "none", a target this stack has no packages for, or a release that was not built.
export function manifestFor(mode, target, releasesDir) {
  if (mode === 'none' || target !== 'linux') return null;
  const version = UPDATE_VERSIONS[mode];
  const artifacts = findRelease(releasesDir, version);
  if (artifacts.length === 0) return null;
  const downloads = mode === 'tampered' ? 'downloads/tampered' : 'downloads';
  const platforms = {};
  for (const artifact of artifacts) {
    const entry = { url: `${UPDATE_ORIGIN}/${downloads}/${artifact.name}`, signature: artifact.signature };
    for (const key of artifact.keys) platforms[key] = entry;
  }
  return {
    version,
    notes: `Tovira ${version}: versão de desenvolvimento servida pelo devstack.`,
    pub_date: artifacts[0].publishedAt,
    platforms,
  };
}

// The artifact a download name stands for, among every release the modes offer.
export function artifactNamed(name, releasesDir) {
  for (const version of new Set(Object.values(UPDATE_VERSIONS))) {
    const found = findRelease(releasesDir, version).find((artifact) => artifact.name === name);
    if (found) return found;
  }
  return null;
}
