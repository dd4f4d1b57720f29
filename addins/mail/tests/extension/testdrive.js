"use strict";
// The test build's drive: once the host has put the entries in, one contact goes into a new
// address book through the contacts API and takes the contacts path, as a pick of it would;
// then two senders, that contact and one in no book, take the message list's path.

const TEST_CARD = [
  "BEGIN:VCARD",
  "VERSION:4.0",
  "FN:Tess Driver",
  "ORG:Quillon Test",
  "ADR;TYPE=work:;;7 Test Road;Szeged;;6720;Hungary",
  "EMAIL:tess@example.com",
  "END:VCARD",
  "",
].join("\r\n");

async function waitForEntries() {
  for (let i = 0; i < 600 && !entriesMade; i++)
    await new Promise(done => setTimeout(done, 100));
  return entriesMade;
}

(async () => {
  if (!(await waitForEntries())) {
    console.error("Quillon Vellix test: the host gave no entries");
    return;
  }
  const book = await messenger.addressBooks.create({ name: "Vellix test" });
  const id = await messenger.contacts.create(book, { vCard: TEST_CARD });
  const contact = await messenger.contacts.get(id);
  await sendContacts("tools", [contactCard(contact)]);
  // The message list's path: a sender in the book is that contact, another one none.
  const list = {
    id: null,
    messages: [{ author: "Tess Driver <Tess@Example.com>" }, { author: "someone@example.org" }],
  };
  await sendContacts("message_list", await selectedSenders(list));
})().catch(e => console.error("Quillon Vellix test:", e && e.message));
