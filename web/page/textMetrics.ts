// Counts and sizes as the page writes them.

// Code points, so a character outside the Basic Multilingual Plane counts once. Counted without
// building an array: the legacy text may be large and this runs on every render.
function countCodePoints(text: string): number {
  let count = text.length;
  for (let i = 0; i + 1 < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit >= 0xd800 && unit <= 0xdbff) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        count--;
        i++;
      }
    }
  }
  return count;
}

// Grouped by the web view's default locale ("1,234" in English).
export function characterCount(text: string): string {
  return `${countCodePoints(text).toLocaleString()} characters`;
}

// Kibibytes with one decimal, half rounded up, always with a point. Integer arithmetic keeps it
// exact: bytes * 10 / 1024 is exact in binary.
export function sizeText(bytes: number): string {
  const tenths = Math.floor((bytes * 10) / 1024 + 0.5);
  return `${Math.floor(tenths / 10)}.${tenths % 10}`;
}

// The source name with "-unicode" in front of its last extension, which keeps its case.
export function unicodeFileName(name: string): string {
  return name.replace(/(\.[^.]+)$/, "-unicode$1");
}

export function matchesFilter(name: string, filter: string): boolean {
  return name.toLowerCase().includes(filter.toLowerCase());
}
