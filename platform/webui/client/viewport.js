// The page's viewport as the session asks for it: how far the user may zoom.
// The session's tag follows the page's own, and the last tag counts.
export function applyViewport(viewport) {
  if (!viewport) return;
  let meta = document.head.querySelector('meta[name="viewport"][data-session]');
  if (!meta) {
    meta = document.createElement('meta');
    meta.name = 'viewport';
    meta.dataset.session = '';
    document.head.appendChild(meta);
  }
  const content = 'width=device-width, initial-scale=1, ' +
    `maximum-scale=${viewport.maximumScale}, user-scalable=${viewport.userScalable ? 'yes' : 'no'}`;
  if (meta.content !== content) meta.content = content;
}
