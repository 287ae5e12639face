// The first view as it stays when the engine could not be loaded: every control is stilled so
// that nothing seems to respond, and the message line tells the user why. Text already typed
// stays readable and can still be selected and copied.
import { MESSAGES } from "./messages";

export function showStartFailure(root: HTMLElement) {
  for (const control of root.querySelectorAll<HTMLButtonElement | HTMLInputElement | HTMLSelectElement>(
    "button, input, select",
  ))
    control.disabled = true;
  for (const box of root.querySelectorAll("textarea")) box.readOnly = true;
  const line = root.querySelector(".message");
  if (!line) return;
  line.setAttribute("role", "alert");
  line.textContent = MESSAGES.engineUnavailable;
}
