import { afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';

// findBy*/waitFor give up after 1 s by default; a CI machine busy with sanitizer builds can take
// longer to settle a render, which would fail tests that are right.
configure({ asyncUtilTimeout: 5000 });

afterEach(() => {
  cleanup();
});
