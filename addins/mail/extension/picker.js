"use strict";
// The contact picker over the address books: the chosen contacts go to the host as vCards.

const entry = new URLSearchParams(location.search).get("entry") || "tools";
const list = document.getElementById("contacts");
const ok = document.getElementById("ok");

function cardOf(contact) {
  return contact.vCard || (contact.properties && contact.properties.vCard) || null;
}

function nameOf(contact, card) {
  const p = contact.properties || {};
  if (p.DisplayName)
    return p.DisplayName;
  const fn = /^FN[^:]*:(.*)$/im.exec((card || "").replace(/\r?\n[ \t]/g, ""));
  return (fn && fn[1].trim()) || p.PrimaryEmail || "?";
}

async function fill() {
  for (const book of await messenger.addressBooks.list(true)) {
    const contacts = (book.contacts || []).filter(c => cardOf(c));
    if (!contacts.length)
      continue;
    const head = document.createElement("div");
    head.className = "book";
    head.textContent = book.name;
    list.append(head);
    for (const contact of contacts) {
      const card = cardOf(contact);
      const label = document.createElement("label");
      const box = document.createElement("input");
      box.type = "checkbox";
      box.dataset.card = card;
      box.addEventListener("change", () => { ok.disabled = !list.querySelector("input:checked"); });
      label.append(box, " ", nameOf(contact, card));
      list.append(label);
    }
  }
}

ok.addEventListener("click", async () => {
  const cards = [...list.querySelectorAll("input:checked")].map(b => b.dataset.card);
  await messenger.runtime.sendMessage({ type: "picked", entry, cards });
  window.close();
});
document.getElementById("cancel").addEventListener("click", () => window.close());
fill();
