// The fault and fix symbols of the fixes board.
// Drawn, not typed: the symbols stay visible where no emoji font is installed.
export function IconoFallo() {
  return (
    <svg viewBox="0 0 16 16" width="12" height="12" aria-hidden="true">
      <path d="M8 1.5 15 14.5H1z" fill="none" stroke="currentColor" strokeWidth="1.8" strokeLinejoin="round" />
      <path d="M8 6v4.2M8 11.8v.4" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round" />
    </svg>
  );
}

export function IconoArreglo() {
  return (
    <svg viewBox="0 0 16 16" width="12" height="12" aria-hidden="true">
      <path
        d="M10.8 1.4a3.8 3.8 0 0 0-4.5 5L1.6 11.1a1.6 1.6 0 0 0 2.3 2.3l4.7-4.7a3.8 3.8 0 0 0 5-4.5l-2.2 2.2-2-.4-.4-2z"
        fill="currentColor"
      />
    </svg>
  );
}
