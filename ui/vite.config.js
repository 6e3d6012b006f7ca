import { defineConfig } from 'vite';
import { fileURLToPath } from 'node:url';
import { fixedOutputCheck } from './build-support/fixed-output.js';
import { HOST_MODULES, hostModules } from './build-support/host-modules.js';
import { staticShell } from './build-support/static-shell.js';

export default defineConfig({
  base: '/',
  publicDir: 'public',
  esbuild: { jsx: 'automatic' },
  plugins: [
    hostModules(fileURLToPath(new URL('./host-modules', import.meta.url))),
    staticShell(fileURLToPath(new URL('.', import.meta.url)), '/src/shell/StaticShell.jsx'),
    fixedOutputCheck(),
  ],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
    sourcemap: false,
    assetsInlineLimit: 0,
    rollupOptions: {
      // The host's modules are loaded at run time by absolute URL: never bundled.
      external: (id) => HOST_MODULES.some((module) => module.url === id),
      output: {
        inlineDynamicImports: true,
        entryFileNames: 'assets/index-D-RGeboO.js',
        chunkFileNames: 'assets/index-D-RGeboO.js',
        assetFileNames: (info) => {
          const name = info.names?.[0] ?? info.name ?? '';
          if (name.endsWith('.css')) return 'assets/index-DMD2nomH.css';
          // The font packages name each file after its family, subset, weight and style.
          if (name.endsWith('.woff2')) return 'assets/[name][extname]';
          return 'assets/[name]-[hash][extname]';
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{js,jsx}', 'build-support/**/*.test.js'],
    setupFiles: ['src/test/setup.js'],
    restoreMocks: true,
    // CI shares its cores with the C++ build and sanitizer runs; the default 5 s per test is too
    // tight there for the larger view tests, which pass in well under a second when idle.
    testTimeout: 30000,
  },
});
