// A loopback proxy in front of the stand-in server that passes every request on at once but holds
// the replies of one path until the test lets them go, as a slow network would. The page reaches
// it by pointing window.host at proxy.address; cookies do not depend on the port, so the page's
// session goes along.
import http from 'node:http';
import { serverAddress } from './server.mjs';

export async function startHoldProxy(heldPath) {
  const target = new URL(serverAddress);
  const held = [];
  let releasing = false;
  let received = 0;
  const proxy = http.createServer((request, response) => {
    const hold = new URL(request.url, serverAddress).pathname === heldPath;
    if (hold) received += 1;
    const upstream = http.request({
      host: target.hostname, port: target.port, method: request.method, path: request.url,
      headers: { ...request.headers, host: target.host },
    }, (reply) => {
      const send = () => {
        response.writeHead(reply.statusCode, reply.headers);
        reply.pipe(response);
      };
      if (hold && !releasing) held.push(send);
      else send();
    });
    upstream.on('error', () => response.destroy());
    request.pipe(upstream);
  });
  await new Promise((resolve) => proxy.listen(0, '127.0.0.1', resolve));
  return {
    address: `http://127.0.0.1:${proxy.address().port}`,
    // Requests of the held path passed on so far, and replies waiting for release().
    received: () => received,
    held: () => held.length,
    release() {
      releasing = true;
      held.splice(0).forEach((send) => send());
    },
    stop: () => new Promise((resolve) => {
      proxy.closeAllConnections();
      proxy.close(resolve);
    }),
  };
}
