// The page's transfers, over the browser's own XMLHttpRequest: fetch_transport.cpp starts one, asks
// between frames whether it ended, and copies what it needs of the answer. A transfer is known by a
// small number of its own; the body stays in the browser until it is copied, and a transfer whose body
// passes its limit while it arrives is aborted at once.
mergeInto(LibraryManager.library, {
  $qvTransfers: {next: 1, byId: {}},

  qv_transfer_available: function() {
    return typeof XMLHttpRequest !== "undefined" ? 1 : 0;
  },

  // Starts a request of the address with the method, the header lines ("Name: value", one a line)
  // and the body (bodyLength bytes at body; none for a GET), the answer an ArrayBuffer; returns the
  // transfer's number.
  qv_transfer_start__deps: ["$qvTransfers", "qv_transfer_abort"],
  qv_transfer_start: function(url, method, headers, body, bodyLength, timeoutMs, limit) {
    var id = qvTransfers.next++;
    var xhr = new XMLHttpRequest();
    // The status is kept as the answer arrives: a transfer stopped for its size keeps the one it had.
    var transfer = {xhr: xhr, status: 0, ended: false, overLimit: false};
    qvTransfers.byId[id] = transfer;
    var end = function() {
      transfer.status = xhr.status;
      transfer.ended = true;
    };
    xhr.open(UTF8ToString(method), UTF8ToString(url));
    UTF8ToString(headers).split("\n").forEach(function(line) {
      var colon = line.indexOf(":");
      if (colon > 0) xhr.setRequestHeader(line.slice(0, colon), line.slice(colon + 1).trim());
    });
    xhr.responseType = "arraybuffer";
    xhr.timeout = timeoutMs;
    xhr.onload = xhr.onerror = xhr.ontimeout = end;
    // e.total is the length the answer announced, 0 when it gave none.
    xhr.onprogress = function(e) {
      transfer.status = xhr.status;
      if (transfer.ended || (e.loaded <= limit && e.total <= limit)) return;
      transfer.ended = transfer.overLimit = true;
      _qv_transfer_abort(id);
    };
    try {
      xhr.send(bodyLength > 0 ? HEAPU8.slice(body, body + bodyLength) : null);
    } catch (e) {
      transfer.ended = true;
    }
    return id;
  },

  // 0 while the transfer runs, 1 once it ended, 2 once it was stopped for passing its limit.
  qv_transfer_state__deps: ["$qvTransfers"],
  qv_transfer_state: function(id) {
    var transfer = qvTransfers.byId[id];
    if (!transfer) return 1;
    return transfer.overLimit ? 2 : transfer.ended ? 1 : 0;
  },

  qv_transfer_status__deps: ["$qvTransfers"],
  qv_transfer_status: function(id) {
    var transfer = qvTransfers.byId[id];
    return transfer ? transfer.status : 0;
  },

  qv_transfer_final_address_is_https__deps: ["$qvTransfers"],
  qv_transfer_final_address_is_https: function(id) {
    var transfer = qvTransfers.byId[id];
    return transfer && /^https:/i.test(transfer.xhr.responseURL) ? 1 : 0;
  },

  // Whether the answer came from the origin asked (a call follows no redirect elsewhere).
  qv_transfer_final_origin_is__deps: ["$qvTransfers"],
  qv_transfer_final_origin_is: function(id, asked) {
    var transfer = qvTransfers.byId[id];
    try {
      return transfer && new URL(transfer.xhr.responseURL).origin === new URL(UTF8ToString(asked)).origin ? 1 : 0;
    } catch (e) {
      return 0;
    }
  },

  // The answer's header lines as the browser gives them ("" when there was no answer); the browser
  // caps them itself.
  qv_transfer_headers_length__deps: ["$qvTransfers"],
  qv_transfer_headers_length: function(id) {
    var transfer = qvTransfers.byId[id];
    return transfer ? lengthBytesUTF8(transfer.xhr.getAllResponseHeaders()) : 0;
  },
  qv_transfer_copy_headers__deps: ["$qvTransfers"],
  qv_transfer_copy_headers: function(id, into, size) {
    stringToUTF8(qvTransfers.byId[id].xhr.getAllResponseHeaders(), into, size);
  },

  qv_transfer_body_length__deps: ["$qvTransfers"],
  qv_transfer_body_length: function(id) {
    var transfer = qvTransfers.byId[id];
    return transfer && transfer.xhr.response ? transfer.xhr.response.byteLength : 0;
  },
  qv_transfer_copy_body__deps: ["$qvTransfers"],
  qv_transfer_copy_body: function(id, into, length) {
    HEAPU8.set(new Uint8Array(qvTransfers.byId[id].xhr.response, 0, length), into);
  },

  // Stops a transfer in flight, its handlers gone: nothing it still receives reaches the program.
  qv_transfer_abort__deps: ["$qvTransfers"],
  qv_transfer_abort: function(id) {
    var transfer = qvTransfers.byId[id];
    if (!transfer || transfer.xhr.readyState === 4) return;
    var xhr = transfer.xhr;
    xhr.onload = xhr.onerror = xhr.ontimeout = xhr.onprogress = null;
    xhr.abort();
  },

  // Aborts the transfer if it still runs and forgets it.
  qv_transfer_close__deps: ["$qvTransfers", "qv_transfer_abort"],
  qv_transfer_close: function(id) {
    _qv_transfer_abort(id);
    delete qvTransfers.byId[id];
  },
});
