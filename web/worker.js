// The worker, a module run after the codec's module script (ZolkModule) in one source, as
// the page starts it: the module, and the messages that ask it to decode or encode.
/* global ZolkModule */
let module;
// Warmed up before the first job (see ZolkWarmUp).
const ready = ZolkModule().then((m) => {
  module = m;
  module._ZolkWarmUp();
});

// Memory from the module's malloc; it runs out as a null pointer, never as an exception.
function Allocate(size) {
  const at = module._malloc(Math.max(1, size));
  if (!at)
    throw new Error("内存不足");
  return at;
}

// Copies byte arrays into the module's memory, each copy's place into pointers as it is
// made (so that a failure leaves them all there to free).
function CopyIn(arrays, pointers) {
  arrays.forEach((bytes) => {
    const at = Allocate(bytes.length);
    pointers.push(at);
    module.HEAPU8.set(bytes, at);
  });
}

// Copies byte arrays into the module's memory and calls fn with their pointers.
function WithBytes(arrays, fn) {
  const pointers = [];
  try {
    CopyIn(arrays, pointers);
    return fn(pointers);
  } finally {
    pointers.forEach((at) => module._free(at));
  }
}

function ContentAt(i, size) {
  const at = module._ZolkContent(i);
  return module.HEAPU8.slice(at, at + size);
}

// The first touch of the module's fresh memory costs as much as writing it (some 0.75 ms a
// MiB), and a large job's copies and results are written into fresh memory: while the page
// turns a long pasted text into UTF-8, the worker touches the room the decoding will take
// and gives it back to malloc, which hands it out again to the decoding.
function Prepare(size) {
  const at = module._malloc(size);
  if (!at)
    return {}; // the job will say whether the memory is there
  module.HEAPU8.fill(0, at, at + size);
  module._free(at);
  return {};
}

// Whether the module holds gathered texts, which a fresh worker would not have.
let holding = false;
function StartOver() {
  module._ZolkStartOver();
  holding = false;
  return {};
}

// The texts are copied into the module's memory, where the files found share them until
// ZolkDecode has taken their contents, and it frees them then. The contents of a decoding
// for the list go to the page as Blobs, which the browser keeps outside the module (so that
// the module may be dropped after a large job); any other decoding gets them as bytes.
// gather: read with the texts gathered before, and kept for the next such decoding.
function Decode(texts, forList, gather) {
  const pointers = [];
  let given = false, list = 0, sizes = 0;
  try {
    list = Allocate(4 * texts.length);
    sizes = Allocate(4 * texts.length);
    CopyIn(texts, pointers);
    texts.forEach((bytes, i) => {
      module.HEAPU32[(list >> 2) + i] = pointers[i];
      module.HEAPU32[(sizes >> 2) + i] = bytes.length;
    });
    given = true;
    const result = JSON.parse(module.UTF8ToString(module._ZolkDecode(list, sizes, texts.length, gather ? 1 : 0)));
    holding = holding || gather;
    const files = result.files || [];
    files.forEach((file, i) => {
      if (forList) {
        const at = module._ZolkContent(i);
        file.blob = new Blob([module.HEAPU8.subarray(at, at + file.size)]);
      } else {
        file.content = ContentAt(i, file.size);
      }
    });
    module._ZolkFreeContents();
    return result;
  } finally {
    if (!given)
      pointers.forEach((at) => module._free(at));
    module._free(list);
    module._free(sizes);
  }
}

// The settings as typed, read by the module: each text given, the default where one is not.
function Settings(texts) {
  const encoder = new TextEncoder();
  const given = ["zipMode", "pageSize", "recoveryPages"].filter((name) => typeof texts[name] === "string");
  return WithBytes(given.map((name) => encoder.encode(texts[name] + "\0")), (pointers) => {
    const at = Object.fromEntries(given.map((name, i) => [name, pointers[i]]));
    return JSON.parse(module.UTF8ToString(module._ZolkTypedSettings(at.zipMode || 0, at.pageSize || 0, at.recoveryPages || 0)));
  });
}

// Names from outside the module (picked or dropped files') as the page may show them.
function Shown(texts) {
  const encoder = new TextEncoder();
  return { texts: texts.map((text) => WithBytes([encoder.encode(text + "\0")],
    ([at]) => JSON.parse(module.UTF8ToString(module._ZolkShownText(at))).text)) };
}

// Sizes in bytes as the page shows them: {"texts": [...]}, in the module's words.
function Sizes(sizes) {
  return { texts: sizes.map((size) => JSON.parse(module.UTF8ToString(module._ZolkSizeText(size))).text) };
}

// Where the second half of the bytes begins when they are compressed in halves; 0 when not.
function Plan(name, size, zipMode) {
  return WithBytes([new TextEncoder().encode(name + "\0")],
    ([nameAt]) => ({ secondHalf: module._ZolkSecondHalf(nameAt, size, zipMode) }));
}

// A file read into the module for the next encoding (ZolkReadRoom): where it stands and its
// length, until the encoding takes it.
let held = null;
function DropHeld() {
  if (held)
    module._ZolkReadRoom(0);
  held = null;
}
// Makes room in the module for a file of size bytes that comes in pieces (none: the room
// made before is given back).
function ReadRoom(size) {
  DropHeld();
  if (!size)
    return {};
  const at = module._ZolkReadRoom(size);
  if (!at)
    throw new Error("内存不足");
  held = { at, size };
  return {};
}
// The next piece of the file, at offset: put in its room and digested, while the page reads
// the next one, so that the file id is ready when the reading ends.
function ReadPiece(offset, bytes) {
  if (!held || offset + bytes.length > held.size)
    throw new Error("读文件的顺序乱了");
  module.HEAPU8.set(bytes, held.at + offset);
  module._ZolkReadPiece(offset, bytes.length);
  return {};
}

// One half's part of the compressed stream, from bytes[0, end), or from the file read for
// the encoding when bytes is null.
function Part(second, bytes, end) {
  const answer = bytes ? WithBytes([bytes.subarray(0, end)],
    ([at]) => JSON.parse(module.UTF8ToString(module._ZolkHalfPart(at, end, second ? 1 : 0))))
    : JSON.parse(module.UTF8ToString(module._ZolkHalfPart(held.at, end, second ? 1 : 0)));
  if (answer.error)
    return answer;
  const at = module._ZolkPartRaw();
  const raw = module.HEAPU8.slice(at, at + answer.length);
  module._ZolkFreePart();
  return { part: { raw, size: answer.size, adler: answer.adler } };
}

// Encodes bytes, or the file read for the encoding when bytes is null. parts: the two
// halves' parts of the compressed stream, when they were made (or none).
function Encode(name, bytes, settings, parts = []) {
  const encoder = new TextEncoder();
  try {
    return WithBytes([encoder.encode(name + "\0"), encoder.encode(settings.recoveryPages + "\0"),
                      ...(bytes ? [bytes] : [])],
      ([nameAt, recoveryAt, bytesAt]) => {
        const [at, size] = bytes ? [bytesAt, bytes.length] : held ? [held.at, held.size] : [0, 0];
        return EncodeAt(nameAt, recoveryAt, at, size, settings, parts);
      });
  } finally {
    if (!bytes)
      DropHeld();
  }
}
function EncodeAt(nameAt, recoveryAt, dataAt, size, settings, parts) {
  if (parts.length === 2) {
    // The parts are copied once, into the stream they make, where they stand in it.
    const [first, second] = parts;
    const at = module._ZolkStreamRoom(first.raw.length, first.size, first.adler,
                                      second.raw.length, second.size, second.adler);
    if (!at)
      throw new Error("内存不足");
    module.HEAPU8.set(first.raw, at);
    module.HEAPU8.set(second.raw, at + first.raw.length);
  }
  const answer = JSON.parse(module.UTF8ToString(
    module._ZolkEncode(nameAt, dataAt, size, settings.pageSize, settings.zipMode, recoveryAt)));
  if (answer.error)
    return answer;
  // The pages stand one after the other in the module's memory: they go to the page in one
  // buffer as they stand, with where each ends, and become strings only when shown (18,397
  // strings for 100 MiB took the page's own thread a quarter of a second to take over).
  const at = module._ZolkPages(), ends = module._ZolkPageEnds() >> 2;
  const pageEnds = module.HEAPU32.slice(ends, ends + answer.count);
  const total = answer.count ? pageEnds[answer.count - 1] : 0;
  const pageBytes = module.HEAPU8.slice(at, at + total);
  module._ZolkFreePages();
  return { pageBytes, pageEnds, dataPages: answer.dataPages, sizeText: answer.sizeText };
}

self.onmessage = async (event) => {
  const { id, kind } = event.data;
  try {
    await ready;
  } catch (error) {
    postMessage({ id, result: { error: "网页的编解码模块没能启动，请重新打开网页。", seconds: 0 } });
    return;
  }
  const started = performance.now();
  let result;
  try {
    const { data } = event;
    if (kind === "decode")
      result = Decode(data.texts, data.forList === true, data.gather === true);
    else if (kind === "magic")
      result = JSON.parse(module.UTF8ToString(module._ZolkBlockMagic()));
    else if (kind === "startOver")
      result = StartOver();
    else if (kind === "prepare")
      result = Prepare(data.size);
    else if (kind === "plan")
      result = Plan(data.name, data.size, data.zipMode);
    else if (kind === "settings")
      result = Settings(data.texts);
    else if (kind === "shown")
      result = Shown(data.texts);
    else if (kind === "sizes" && data.apart)
      result = JSON.parse(module.UTF8ToString(module._ZolkSizesApart(data.sizes[0], data.sizes[1])));
    else if (kind === "sizes")
      result = Sizes(data.sizes);
    else if (kind === "part" && data.blob) {
      const bytes = new Uint8Array(await data.blob.arrayBuffer());
      result = Part(data.second, bytes, bytes.length);
    } else if (kind === "part") {
      result = Part(data.second, data.bytes || null, data.end);
    } else if (kind === "room")
      result = ReadRoom(data.size);
    else if (kind === "piece")
      result = ReadPiece(data.offset, data.bytes);
    else
      result = Encode(data.name, data.bytes || null, data.settings, data.parts);
  } catch (error) {
    result = { error: error.message || String(error) };
  }
  result.seconds = (performance.now() - started) / 1000;
  result.memory = module.HEAPU8.length; // the module's memory, which never shrinks
  result.holding = holding;
  const transfer = (result.files || []).filter((file) => file.content).map((file) => file.content.buffer);
  if (result.pageBytes)
    transfer.push(result.pageBytes.buffer, result.pageEnds.buffer);
  if (result.part)
    transfer.push(result.part.raw.buffer);
  postMessage({ id, result }, transfer);
};
