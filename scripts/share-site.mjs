// The share widget's provider as the demo has it: the address the build names for the widget's
// script (a loopback stand-in by default, where nothing else answers) answers with the stand-in
// platform's own widget, so the invitation page draws its share buttons without reaching outside.
// Runs until it is stopped.
//   node scripts/share-site.mjs SCRIPT_URL PLATFORM_URL
import { createServer } from 'node:http';

const [script, platform] = process.argv.slice(2).map((text) => new URL(text));
const widget = new URL('/share/share.js', platform);

createServer(async (request, response) => {
  if (request.method !== 'GET' || new URL(request.url, script).pathname !== script.pathname) {
    response.writeHead(404).end();
    return;
  }
  try {
    const reply = await fetch(widget);
    response.writeHead(reply.status, { 'Content-Type': reply.headers.get('content-type') ?? 'application/javascript' });
    response.end(Buffer.from(await reply.arrayBuffer()));
  } catch (error) {
    console.error(`share-site: the platform did not answer: ${error.message}`);
    response.writeHead(502).end();
  }
}).on('error', (error) => {
  console.error(`share-site: ${error.message}`);
  process.exit(1);
}).listen(Number(script.port || 80), script.hostname);
