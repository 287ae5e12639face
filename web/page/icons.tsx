// The page's line icons, drawn inline so they follow the text colour and need no request.
export function MagnifierIcon() {
  return (
    <svg viewBox="0 0 20 20" fill="none" aria-hidden="true">
      <circle cx="8.5" cy="8.5" r="5.5" />
      <path d="m13 13 4 4" />
    </svg>
  );
}

export function SidebarIcon() {
  return (
    <svg viewBox="0 0 24 24" fill="none" aria-hidden="true">
      <rect x="3" y="5" width="18" height="14" rx="3" />
      <path d="M10 5v14M6 9h1M6 12h1" />
    </svg>
  );
}

export function PadlockIcon() {
  return (
    <svg viewBox="0 0 20 20" fill="none" aria-hidden="true">
      <rect x="5" y="8" width="10" height="9" rx="2" />
      <path d="M7 8V5a3 3 0 0 1 6 0v3" />
    </svg>
  );
}
