// The browser's SDCC as a classic Web Worker (importScripts, for Chromium,
// Firefox ESR and WebKitGTK alike). It sits in one folder with the tools'
// modules and sdcc-files.bin, and finds them relative to its own URL.
//
//   worker.postMessage({id, language: 'c' | 'asm', name: 'main.c', source: Uint8Array,
//                       iramSize: 128 | 256, learner: true | false})
//   -> {id, ok, ihx, cdb, messages, report}
//
// ihx, cdb and messages are bytes, one character per byte (codes 0-255):
// what the native tools write into main.ihx and main.cdb and print on
// standard error and output. ihx is '' when the build failed, cdb '' when
// there is none. A learner's file (learner: true) goes through the board's
// steps around the tools (SdccPipeline.buildLearnerFile), which add report.
// The tools' modules are fetched and compiled once, when the worker starts,
// the board's steps on the first learner's file; requests are built one
// after another in the order they came.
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

let learnerSteps = null;
function loadLearnerSteps() {
  if (!learnerSteps) {
    learnerSteps = new Promise((resolve) => {
      importScripts('board51-build.js');
      resolve(createBoard51Build());
    });
  }
  return learnerSteps;
}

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
      const learner = request !== null && typeof request === 'object' && request.learner === true;
      const steps = learner ? await loadLearnerSteps().catch((error) => {
        learnerSteps = null;
        throw failure('编译器载入失败：', error);
      }) : null;
      try {
        reply = learner ? SdccPipeline.buildLearnerFile(chain, steps, request) : chain.build(request);
      } catch (error) {
        reply = failure('编译器出错：', error);
      }
    } catch (loadFailure) {
      reply = loadFailure;
    }
    self.postMessage(Object.assign({ id }, reply));
  });
};
