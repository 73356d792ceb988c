// Stand-in outside sites on the loopback addresses the build names for them (plain http; an
// https site's address is reached over http by the tests that need one). Each records what it
// is asked for; a test hands in the pages it serves, the rest get the coordinate pattern.
import { createServer } from 'node:http';

// A page filling its view with a pattern whose every pixel names its own place: red = x mod
// 256, green = y mod 256, blue = 16 * (x div 256) + (y div 256). `tall` makes it twice as
// high as the view, so that the view scrolls. It reports the view's size.
export function patternPage({ tall = false } = {}) {
  return `<!DOCTYPE html><html><head><style>html, body { margin: 0; padding: 0; } canvas { display: block; }</style></head>
<body><canvas id="pattern"></canvas><script>
  // A tall page leaves room for its scroll bar, so that it never scrolls sideways too.
  var w = innerWidth - (${tall} ? 20 : 0), h = innerHeight * (${tall} ? 2 : 1), canvas = document.getElementById('pattern');
  canvas.width = w; canvas.height = h;
  var context = canvas.getContext('2d'), image = context.createImageData(w, h);
  for (var y = 0; y < h; y++) for (var x = 0; x < w; x++) {
    var i = (y * w + x) * 4;
    image.data[i] = x & 255; image.data[i + 1] = y & 255; image.data[i + 2] = ((x >> 8) << 4) | (y >> 8); image.data[i + 3] = 255;
  }
  context.putImageData(image, 0, 0);
  new Image().src = '/report?width=' + innerWidth + '&height=' + innerHeight + '&path=' + encodeURIComponent(location.pathname);
</script></body></html>`;
}

// The page coordinates a pixel of the pattern stands for.
export function patternPlace([red, green, blue]) {
  return [((blue >> 4) << 8) | red, ((blue & 15) << 8) | green];
}

// Serves each address of `sites` (name -> scheme://host:port). `pages(name, url, request,
// response)` may answer a request itself by returning true.
export async function startSites(sites, pages = () => false) {
  const hits = [];
  const servers = [];
  for (const [name, address] of Object.entries(sites)) {
    const { hostname, port } = new URL(address);
    const server = createServer((request, response) => {
      const url = new URL(request.url, `http://${request.headers.host}`);
      hits.push({ site: name, path: url.pathname, query: url.search, url: `${address}${request.url}`, headers: request.headers });
      if (pages(name, url, request, response)) return;
      if (url.pathname === '/report' || url.pathname === '/favicon.ico') {
        response.writeHead(204);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(patternPage({ tall: url.searchParams.has('tall') }));
    });
    await new Promise((resolve, reject) => {
      server.once('error', reject);
      server.listen(Number(port), hostname, resolve);
    });
    servers.push(server);
  }
  return {
    hits,
    reports: (site) => hits.filter((hit) => hit.path === '/report' && (!site || hit.site === site))
      .map((hit) => new URLSearchParams(hit.query)),
    async stop() {
      await Promise.all(servers.map((server) => new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      })));
    },
  };
}
