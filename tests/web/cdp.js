// A small client of the browser's DevTools protocol over node's built-in WebSocket (node 20 needs
// --experimental-websocket): commands with promised answers, events by name, flat sessions.
"use strict";

class Cdp {
  static connect(url) {
    return new Promise((resolve, reject) => {
      const socket = new WebSocket(url);
      socket.onopen = () => resolve(new Cdp(socket));
      socket.onerror = () => reject(new Error("no DevTools connection at " + url));
    });
  }

  constructor(socket) {
    this._socket = socket;
    this._next = 1;
    this._waiting = new Map();
    this._listeners = new Map();
    socket.onmessage = (message) => this._receive(JSON.parse(message.data));
    socket.onclose = () => {
      for (const {reject} of this._waiting.values()) reject(new Error("DevTools connection closed"));
      this._waiting.clear();
    };
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this._next++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this._waiting.set(id, {resolve, reject, method});
      this._socket.send(JSON.stringify(message));
    });
  }

  // fn(params, sessionId) for every event of that name.
  on(method, fn) {
    if (!this._listeners.has(method)) this._listeners.set(method, []);
    this._listeners.get(method).push(fn);
  }

  close() {
    this._socket.close();
  }

  _receive(message) {
    if (message.id !== undefined) {
      const waiting = this._waiting.get(message.id);
      if (!waiting) return;
      this._waiting.delete(message.id);
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
      return;
    }
    for (const fn of this._listeners.get(message.method) || []) fn(message.params, message.sessionId);
  }
}

// One page of the browser, driven through its own session.
class Page {
  static async open(cdp) {
    const {targetId} = await cdp.send("Target.createTarget", {url: "about:blank"});
    const {sessionId} = await cdp.send("Target.attachToTarget", {targetId, flatten: true});
    return new Page(cdp, targetId, sessionId);
  }

  constructor(cdp, targetId, sessionId) {
    this.cdp = cdp;
    this.targetId = targetId;
    this.sessionId = sessionId;
  }

  send(method, params = {}) {
    return this.cdp.send(method, params, this.sessionId);
  }

  on(method, fn) {
    this.cdp.on(method, (params, sessionId) => {
      if (sessionId === this.sessionId) fn(params);
    });
  }

  // The value of a page expression (awaited if it is a promise, for at most timeoutMs); a thrown
  // error rejects.
  async evaluate(expression, timeoutMs = 15000) {
    let timer;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${expression.slice(0, 80)}: no answer within ${timeoutMs} ms`)), timeoutMs);
    });
    const result = await Promise.race([
      this.send("Runtime.evaluate", {expression, awaitPromise: true, returnByValue: true}), late,
    ]).finally(() => clearTimeout(timer));
    if (result.exceptionDetails) {
      const details = result.exceptionDetails;
      throw new Error(`${expression}: ${details.exception ? details.exception.description : details.text}`);
    }
    return result.result.value;
  }

  close() {
    return this.cdp.send("Target.closeTarget", {targetId: this.targetId});
  }
}

module.exports = {Cdp, Page};
