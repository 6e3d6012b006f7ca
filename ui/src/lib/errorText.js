// What the user is told of a failure. Rejections of the bridge are texts;
// anything else is shown by its message, and failing that by `fallback` (by
// default the value itself as text).
export function errorText(error, fallback = String(error)) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string' && error.message !== '') return error.message;
  return fallback;
}
