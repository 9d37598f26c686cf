import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';
import { bootScriptPlugin } from './build/boot-script-plugin.ts';
import { apiOrigin, deploymentRecordPlugin } from './build/deployment.ts';

const here = (path: string) => fileURLToPath(new URL(path, import.meta.url));
const origin = apiOrigin();

export default defineConfig({
  base: '/',
  plugins: [
    react(),
    bootScriptPlugin(here('./src/boot/theme-and-language.js')),
    deploymentRecordPlugin(origin),
  ],
  define: { __TOVIRA_API_BASE__: JSON.stringify(`${origin}/api`) },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    manifest: true,
    rollupOptions: {
      input: {
        main: here('./index.html'),
        desktopSearch: here('./desktop-search.html'),
        stickyNote: here('./sticky-note.html'),
      },
      output: {
        entryFileNames: 'assets/[name]-[hash:8].js',
        chunkFileNames: 'assets/[name]-[hash:8].js',
        assetFileNames: 'assets/[name]-[hash:8][extname]',
      },
    },
  },
  server: { port: 4005, strictPort: true },
  preview: { port: 4006, strictPort: true },
  test: {
    environment: 'jsdom',
    setupFiles: ['./src/test/setup.ts'],
    include: ['src/**/*.test.{ts,tsx}', 'build/**/*.test.ts', 'scripts/**/*.test.ts'],
    // Generous: page tests render whole views and the shared machine is often busy.
    testTimeout: 15_000,
    restoreMocks: true,
    clearMocks: true,
  },
});
