// The browser's SDCC as a classic Web Worker (importScripts, for Chromium,
// Firefox ESR and WebKitGTK alike). It sits in one folder with the tools'
// modules and sdcc-files.bin, and finds them relative to its own URL.
//
//   worker.postMessage({id, language: 'c' | 'asm', name: 'main.c', source: Uint8Array,
//                       iramSize: 128 | 256})
//   -> {id, ok, ihx, cdb, messages}
//
// ihx, cdb and messages are bytes, one character per byte (codes 0-255):
// what the native tools write into main.ihx and main.cdb and print on
// standard error and output. ihx is '' when the build failed, cdb '' when
// there is none. The modules are fetched and compiled once, when the worker
// starts; requests are built one after another in the order they came.
'use strict';

importScripts('sdcc-pipeline.js');
importScripts(...SdccPipeline.FACTORY_SCRIPTS);

function loadBytes(file) {
  return fetch(new URL(file, self.location.href)).then((response) => {
    if (!response.ok) throw new Error(file + ': HTTP ' + response.status);
    return response.arrayBuffer();
  });
}

const toolchain = SdccPipeline.createToolchain(loadBytes, self);
// Keeps the failure for the replies, so that it is not reported unhandled.
toolchain.catch(() => {});

let queue = Promise.resolve();

function failure(text, error) {
  return {
    ok: false,
    ihx: '',
    cdb: '',
    messages: SdccPipeline.gbkString(text + String((error && error.message) || error) + '\n'),
  };
}

self.onmessage = (event) => {
  const request = event.data;
  const id = request !== null && typeof request === 'object' ? request.id : undefined;
  queue = queue.then(async () => {
    let reply;
    try {
      const chain = await toolchain.catch((error) => {
        throw failure('编译器载入失败：', error);
      });
      try {
        reply = chain.build(request);
      } catch (error) {
        reply = failure('编译器出错：', error);
      }
    } catch (loadFailure) {
      reply = loadFailure;
    }
    self.postMessage(Object.assign({ id }, reply));
  });
};
