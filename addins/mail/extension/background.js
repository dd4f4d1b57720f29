"use strict";
// The mail add-in in the mail client: it connects to our native host (vxmailhost), which
// loads the add-in and tells us its entries; a click sends the host what the entry shows:
// the selected text (text mode), the contacts picked from the address books (tools menu,
// button) or the senders of the selected messages that are contacts (message list). The
// host's messages are shown here.

const HOST = "quillon.vellix.mailhost";
const ENTRY_TOOLS = "vellix-tools";
const ENTRY_MESSAGE_LIST = "vellix-message-list";
const ENTRY_SELECTION = "vellix-selection";
// The menus API gives a selection cut to this many characters.
const SELECTION_CUT = 16384;

let port = null;
let ready = null;
let entriesMade = false;

function connectHost() {
  port = messenger.runtime.connectNative(HOST);
  port.onMessage.addListener(onHostMessage);
  port.onDisconnect.addListener(gone => {
    if (gone.error)
      console.warn("Quillon Vellix: the native host ended:", gone.error.message);
    port = null;
    ready = null;
  });
  // The host waits for the mail client's name before it loads the add-in.
  ready = messenger.runtime.getBrowserInfo().then(info => {
    port.postMessage({ type: "hello", name: info.name, version: info.version });
  });
  return ready;
}

async function sendToHost(message) {
  if (!port)
    connectHost();
  await ready;
  port.postMessage(message);
}

function onHostMessage(message) {
  if (message.type === "entries")
    makeEntries(message);
  else if (message.type === "message")
    showMessage(message);
}

// One set of entries serves every window.
async function makeEntries(entries) {
  if (!entriesMade) {
    const menus = [
      [ENTRY_TOOLS, ["tools_menu"]],
      [ENTRY_MESSAGE_LIST, ["message_list"]],
      [ENTRY_SELECTION, ["selection"]],
    ];
    for (const [id, contexts] of menus)
      messenger.menus.create({ id, title: entries.menuCaption, contexts });
    entriesMade = true;
  } else {
    for (const id of [ENTRY_TOOLS, ENTRY_MESSAGE_LIST, ENTRY_SELECTION])
      messenger.menus.update(id, { title: entries.menuCaption });
  }
  await messenger.browserAction.setTitle({ title: entries.buttonCaption });
  await messenger.browserAction.setLabel({ label: entries.buttonCaption });
  const face = entries.face;
  if (face && face.width > 0 && face.height > 0) {
    const bytes = Uint8ClampedArray.from(atob(face.rgba), c => c.charCodeAt(0));
    if (bytes.length === face.width * face.height * 4)
      await messenger.browserAction.setIcon({ imageData: new ImageData(bytes, face.width, face.height) });
  }
}

function showMessage(message) {
  messenger.notifications.create({
    type: "basic",
    title: message.caption || "Quillon Vellix",
    message: message.text || "",
  });
}

// The selection as the menus API gives it; when that may be cut, the whole selection of the
// message shown in the tab, else the host is told it is not complete.
async function selectedText(info, tab) {
  const text = info.selectionText || "";
  if (text.length < SELECTION_CUT)
    return { text, complete: true };
  try {
    const [whole] = await messenger.tabs.executeScript(tab.id, { code: "String(getSelection())" });
    if (typeof whole === "string" && whole.length >= text.length)
      return { text: whole, complete: true };
  } catch (e) {
    console.warn("Quillon Vellix: the selection cannot be read whole:", e.message);
  }
  return { text, complete: false };
}

function contactCard(contact) {
  return contact.vCard || (contact.properties && contact.properties.vCard) || null;
}

// The addresses a vCard gives, in lower case.
function cardAddresses(card) {
  const unfolded = card.replace(/\r?\n[ \t]/g, "");
  const found = [];
  for (const line of unfolded.split(/\r?\n/)) {
    const m = /^(?:[^:;.]+\.)?EMAIL(?:;[^:]*)?:(.*)$/i.exec(line);
    if (m)
      found.push(m[1].replace(/^mailto:/i, "").trim().toLowerCase());
  }
  return found;
}

function authorAddress(author) {
  const m = /<([^<>]+)>\s*$/.exec(author || "");
  return (m ? m[1] : author || "").trim().toLowerCase();
}

// The contact of a book whose address is the sender's; null when there is none.
async function senderCard(address) {
  if (!address)
    return null;
  const found = await messenger.contacts.quickSearch({ searchString: address, includeRemote: false });
  for (const contact of found) {
    const card = contactCard(contact);
    if (card && cardAddresses(card).includes(address))
      return card;
  }
  return null;
}

async function selectedSenders(list) {
  const cards = [];
  for (let page = list; page; page = page.id ? await messenger.messages.continueList(page.id) : null) {
    for (const message of page.messages)
      cards.push(await senderCard(authorAddress(message.author)));
  }
  return cards;
}

// The contacts path: the host gathers the records.
function sendContacts(entry, cards) {
  return sendToHost({ type: "click", entry, contacts: cards });
}

function openPicker(entry) {
  return messenger.windows.create({
    type: "popup",
    url: "picker.html?entry=" + encodeURIComponent(entry),
    width: 480,
    height: 560,
  });
}

messenger.menus.onClicked.addListener(async (info, tab) => {
  if (info.menuItemId === ENTRY_SELECTION) {
    const { text, complete } = await selectedText(info, tab);
    await sendToHost({ type: "click", entry: "selection", text, complete });
  } else if (info.menuItemId === ENTRY_MESSAGE_LIST) {
    if (info.selectedMessages)
      await sendContacts("message_list", await selectedSenders(info.selectedMessages));
  } else if (info.menuItemId === ENTRY_TOOLS) {
    await openPicker("tools");
  }
});

messenger.browserAction.onClicked.addListener(() => openPicker("button"));

// The picker's answer: the chosen contacts' vCards.
messenger.runtime.onMessage.addListener(message => {
  if (message && message.type === "picked" && Array.isArray(message.cards))
    return sendContacts(message.entry === "button" ? "button" : "tools", message.cards);
  return undefined;
});

connectHost();
