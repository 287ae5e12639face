// The not-found document. Its one inline style element carries the style-nonce placeholder,
// which the desktop shell replaces with a fresh nonce on every response. Under that policy the
// nonce switches inline style attributes off, so every rule of the page sits in that element.
export const STYLE_NONCE_PLACEHOLDER = "__QARVO_STYLE_NONCE__";

const INLINE_STYLE = [
  "body{color:#000;background:#fff;margin:0}",
  ".not-found{font-family:system-ui,\"Segoe UI\",Roboto,Helvetica,Arial,sans-serif," +
    "\"Apple Color Emoji\",\"Segoe UI Emoji\";height:100vh;text-align:center;display:flex;" +
    "flex-direction:column;align-items:center;justify-content:center}",
  ".not-found h1{display:inline-block;margin:0 20px 0 0;padding:0 23px 0 0;font-size:24px;" +
    "font-weight:500;vertical-align:top;line-height:49px;border-right:1px solid rgba(0,0,0,.3)}",
  ".not-found .not-found-text{display:inline-block}",
  ".not-found h2{font-size:14px;font-weight:400;line-height:49px;margin:0}",
  "@media (prefers-color-scheme:dark){body{color:#fff;background:#000}" +
    ".not-found h1{border-right:1px solid rgba(255,255,255,.3)}}",
].join("");

export function notFoundDocument(styleSheetHref: string): string {
  return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<link rel="stylesheet" href="${styleSheetHref}">
<meta name="robots" content="noindex">
<title>Qarvo — Unicode Converter</title>
<meta name="description" content="Convert legacy Karen and Zawgyi text to Unicode, privately and offline.">
<link rel="icon" href="/favicon.ico?favicon.117ezoe8m31dk.ico" sizes="48x48" type="image/x-icon">
<title>404: This page could not be found.</title>
</head>
<body>
<div class="not-found">
<div>
<style nonce="${STYLE_NONCE_PLACEHOLDER}">${INLINE_STYLE}</style>
<h1>404</h1>
<div class="not-found-text"><h2>This page could not be found.</h2></div>
</div>
</div>
</body>
</html>
`;
}
