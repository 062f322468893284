// The page's picture decoder: the browser's own (createImageBitmap), off the main thread, so the page
// carries no PNG or JPEG decoder. fetch_transport.cpp checks the bytes first (format, size, layout),
// starts a decode, asks between frames whether it ended, and copies the straight-alpha RGBA pixels.
// Under node there is no such decoder: qv_picture_decoder_available says so, and the program decodes
// the picture itself.
mergeInto(LibraryManager.library, {
  $qvPictures: {next: 1, byId: {}},

  qv_picture_decoder_available: function() {
    return typeof createImageBitmap === "function" &&
           (typeof OffscreenCanvas === "function" || typeof document !== "undefined") ? 1 : 0;
  },

  // Starts decoding the length bytes at bytes; returns the decode's number.
  qv_picture_decode_start__deps: ["$qvPictures"],
  qv_picture_decode_start: function(bytes, length) {
    var id = qvPictures.next++;
    var job = {state: 0, width: 0, height: 0, pixels: null};
    qvPictures.byId[id] = job;
    var blob = new Blob([HEAPU8.slice(bytes, bytes + length)]);
    createImageBitmap(blob, {premultiplyAlpha: "none", colorSpaceConversion: "none"}).then(function(bitmap) {
      if (!qvPictures.byId[id]) return bitmap.close();
      var canvas = typeof OffscreenCanvas === "function" ? new OffscreenCanvas(bitmap.width, bitmap.height)
                                                         : document.createElement("canvas");
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      var context = canvas.getContext("2d", {willReadFrequently: true});
      context.drawImage(bitmap, 0, 0);
      job.width = bitmap.width;
      job.height = bitmap.height;
      job.pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      bitmap.close();
      job.state = 1;
    }).catch(function() {
      job.state = 2;
    });
    return id;
  },

  // 0 while decoding, 1 once decoded, 2 when the browser could not decode the picture.
  qv_picture_decode_state__deps: ["$qvPictures"],
  qv_picture_decode_state: function(id) {
    var job = qvPictures.byId[id];
    return job ? job.state : 2;
  },

  qv_picture_width__deps: ["$qvPictures"],
  qv_picture_width: function(id) {
    var job = qvPictures.byId[id];
    return job ? job.width : 0;
  },

  qv_picture_height__deps: ["$qvPictures"],
  qv_picture_height: function(id) {
    var job = qvPictures.byId[id];
    return job ? job.height : 0;
  },

  // Copies the decoded picture's RGBA bytes (width × height × 4) to into.
  qv_picture_copy__deps: ["$qvPictures"],
  qv_picture_copy: function(id, into) {
    var job = qvPictures.byId[id];
    if (job && job.pixels) HEAPU8.set(job.pixels, into);
  },

  qv_picture_close__deps: ["$qvPictures"],
  qv_picture_close: function(id) {
    delete qvPictures.byId[id];
  },
});
